/*
 * Keeps the slots in a vector searched linearly, in the order they were first filled. Replacing,
 * removing and clearing all take the old value out of its slot before destroying it, because its
 * destructor may call back into the context. Registered resets run once the slots are gone.
 */
#include "runtime/core/AppContext.h"

#include <algorithm>

namespace halvane::runtime {
namespace {

// Built on first use, so a Reset constructed during static initialisation in another source file
// finds the list ready.
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> all;
    return all;
}

}  // namespace

AppContext::Reset::Reset(std::function<void()> reset) { resets().push_back(std::move(reset)); }

AppContext& AppContext::current() {
    static AppContext context;
    return context;
}

void* AppContext::lookUp(const char* slotKey) const {
    for (const auto& slot : slots_) {
        if (slot.type == slotKey) return slot.value.get();
    }
    return nullptr;
}

std::shared_ptr<void> AppContext::lookUpShared(const char* slotKey) const {
    for (const auto& slot : slots_) {
        if (slot.type == slotKey) return slot.value;
    }
    return nullptr;
}

void AppContext::store(const char* slotKey, std::shared_ptr<void> value) {
    // Keys match by address, not by text. A replaced slot keeps its place, so clear() destroys the
    // new value at the old one's turn.
    auto found = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& slot) { return slot.type == slotKey; });
    if (found == slots_.end()) {
        slots_.push_back({slotKey, std::move(value)});
        return;
    }
    // The old value goes after the swap: its destructor may look at the slot.
    std::swap(found->value, value);
}

void AppContext::remove(const char* slotKey) {
    auto found = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& slot) { return slot.type == slotKey; });
    if (found == slots_.end()) return;
    auto value = std::move(found->value);
    slots_.erase(found);
    value.reset();
}

void AppContext::clear() {
    // A destructor may fill a slot again; the loop ends those too.
    while (!slots_.empty()) {
        auto value = std::move(slots_.back().value);
        slots_.pop_back();
        value.reset();
    }
    for (const auto& reset : resets()) reset();
}

}  // namespace halvane::runtime
