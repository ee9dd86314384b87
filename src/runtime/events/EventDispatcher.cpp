#include "runtime/events/EventDispatcher.h"

#include <algorithm>

namespace halvane::runtime {

namespace detail {

struct ListenerRegistry {
    struct Entry {
        std::uint64_t id;
        std::string type;
        std::shared_ptr<EventDispatcher::Listener> listener;
        bool removed = false;
    };

    EventDispatcher* owner = nullptr;
    std::vector<Entry> entries;
    std::uint64_t nextId = 1;
    int dispatchDepth = 0;
    bool needsCompaction = false;

    void remove(std::uint64_t id) {
        for (auto& entry : entries) {
            if (entry.id == id && !entry.removed) {
                entry.removed = true;
                entry.listener.reset();
                needsCompaction = true;
            }
        }
        compactIfIdle();
    }
    void removeWhere(auto predicate) {
        for (auto& entry : entries) {
            if (!entry.removed && predicate(entry)) {
                entry.removed = true;
                entry.listener.reset();
                needsCompaction = true;
            }
        }
        compactIfIdle();
    }
    // Entries are only marked while a dispatch walks them; they are erased once no walk is running.
    void compactIfIdle() {
        if (dispatchDepth > 0 || !needsCompaction) return;
        std::erase_if(entries, [](const Entry& e) { return e.removed; });
        needsCompaction = false;
    }
    bool contains(std::uint64_t id) const {
        return std::any_of(entries.begin(), entries.end(),
                           [id](const Entry& e) { return e.id == id && !e.removed; });
    }

    // Calls the listeners for event.type() registered before this call started.
    void invoke(Event& event) {
        ++dispatchDepth;
        struct Leave {
            ListenerRegistry* self;
            ~Leave() { --self->dispatchDepth; self->compactIfIdle(); }
        } leave{this};
        const std::size_t count = entries.size();
        for (std::size_t i = 0; i < count && owner; ++i) {
            if (entries[i].removed || entries[i].type != event.type()) continue;
            auto listener = entries[i].listener;  // the vector may grow while it runs
            (*listener)(event);
            if (event.isImmediatePropagationStopped()) break;
        }
    }
};

}  // namespace detail

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        registry_ = std::move(other.registry_);
        id_ = other.id_;
        other.registry_.reset();
        other.id_ = 0;
    }
    return *this;
}

void Subscription::reset() {
    if (auto registry = registry_.lock()) registry->remove(id_);
    registry_.reset();
    id_ = 0;
}

bool Subscription::active() const {
    auto registry = registry_.lock();
    return registry && registry->owner && registry->contains(id_);
}

EventDispatcher::EventDispatcher() : registry_(std::make_shared<detail::ListenerRegistry>()) {
    registry_->owner = this;
}

EventDispatcher::~EventDispatcher() {
    registry_->owner = nullptr;
    registry_->removeWhere([](const auto&) { return true; });
}

Subscription EventDispatcher::addEventListener(std::string_view type, Listener listener) {
    auto id = registry_->nextId++;
    registry_->entries.push_back({id, std::string(type), std::make_shared<Listener>(std::move(listener))});
    return Subscription(registry_, id);
}

bool EventDispatcher::hasEventListener(std::string_view type) const {
    return std::any_of(registry_->entries.begin(), registry_->entries.end(),
                       [type](const auto& e) { return !e.removed && e.type == type; });
}

void EventDispatcher::removeEventListeners() {
    registry_->removeWhere([](const auto&) { return true; });
}

void EventDispatcher::removeEventListeners(std::string_view type) {
    registry_->removeWhere([type](const auto& e) { return e.type == type; });
}

void EventDispatcher::appendBubbleChain(std::vector<EventDispatcher*>&) const {}

bool EventDispatcher::dispatchEvent(Event& event) {
    event.target_ = this;
    // The chain is fixed before any listener runs, so listeners that move objects around do not
    // change who hears this event. Registries are held so a dispatcher destroyed meanwhile is skipped.
    std::vector<std::shared_ptr<detail::ListenerRegistry>> chain{registry_};
    if (event.bubbles()) {
        std::vector<EventDispatcher*> ancestors;
        appendBubbleChain(ancestors);
        for (auto* ancestor : ancestors) chain.push_back(ancestor->registry_);
    }
    for (auto& registry : chain) {
        if (!registry->owner) continue;
        event.currentTarget_ = registry->owner;
        registry->invoke(event);
        if (event.isPropagationStopped()) break;
    }
    event.currentTarget_ = nullptr;
    return !event.isDefaultPrevented();
}

bool EventDispatcher::dispatchAlong(Event& event, const std::vector<EventDispatcher*>& chain,
                                    std::vector<const EventDispatcher*>& visited) {
    if (chain.empty()) return !event.isDefaultPrevented();
    event.target_ = chain.front();
    const std::size_t length = event.bubbles() ? chain.size() : 1;
    std::vector<std::shared_ptr<detail::ListenerRegistry>> registries;
    registries.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        if (std::find(visited.begin(), visited.end(), chain[i]) != visited.end()) continue;
        visited.push_back(chain[i]);
        registries.push_back(chain[i]->registry_);
    }
    for (auto& registry : registries) {
        if (!registry->owner) continue;
        event.currentTarget_ = registry->owner;
        registry->invoke(event);
        if (event.isPropagationStopped()) break;
    }
    event.currentTarget_ = nullptr;
    return !event.isDefaultPrevented();
}

bool EventDispatcher::dispatchEventWith(std::string_view type, bool bubbles) {
    Event event(type, bubbles);
    return dispatchEvent(event);
}

}  // namespace halvane::runtime
