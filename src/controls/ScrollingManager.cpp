/*
 * Counts the live holds for each kind of list in the current app context; a kind counts as
 * scrolling while its number is above zero. Counting lets holds overlap: with two alive, releasing
 * one goes from 2 to 1 and the list still scrolls.
 */
#include "controls/ScrollingManager.h"

#include "runtime/core/AppContext.h"

namespace halvane {
namespace {

struct ScrollingHolds {
    int main = 0;
    int small = 0;

    int& of(ScrollingManager::List list) { return list == ScrollingManager::List::Main ? main : small; }
};

ScrollingHolds& holds() { return runtime::AppContext::current().get<ScrollingHolds>(); }

}  // namespace

ScrollingManager::Hold::Hold(List list) : list_(list), held_(true) { ++holds().of(list); }

ScrollingManager::Hold& ScrollingManager::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        // The hold owned so far is given back first, or its count would stay raised. The other's
        // count passes over unchanged.
        release();
        list_ = other.list_;
        held_ = other.held_;
        other.held_ = false;
    }
    return *this;
}

void ScrollingManager::Hold::release() {
    if (!held_) return;
    held_ = false;
    // Never below zero: a hold may outlive the context that counted it.
    auto* current = runtime::AppContext::current().find<ScrollingHolds>();
    if (current && current->of(list_) > 0) --current->of(list_);
}

bool ScrollingManager::isMainListScrolling() { return holds().main > 0; }
bool ScrollingManager::isSmallListScrolling() { return holds().small > 0; }

}  // namespace halvane
