#pragma once

#include "runtime/events/Event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace halvane::runtime {

namespace detail {
struct ListenerRegistry;
}

// Ownership of one listener. Destroying or resetting it removes the listener, so a listener held
// as a member of its owner can never be called after the owner is gone. Safe to outlive the
// dispatcher.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::ListenerRegistry> registry, std::uint64_t id)
        : registry_(std::move(registry)), id_(id) {}
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset();
    // True while the listener is registered and its dispatcher alive.
    bool active() const;

private:
    std::weak_ptr<detail::ListenerRegistry> registry_;
    std::uint64_t id_ = 0;
};

// Keeps several subscriptions for one owner, e.g. everything a view listens to on its model.
class SubscriptionBag {
public:
    void add(Subscription subscription) { items_.push_back(std::move(subscription)); }
    SubscriptionBag& operator+=(Subscription subscription) { add(std::move(subscription)); return *this; }
    void clear() { items_.clear(); }
    bool empty() const { return items_.empty(); }

private:
    std::vector<Subscription> items_;
};

class EventDispatcher {
public:
    using Listener = std::function<void(Event&)>;

    EventDispatcher();
    virtual ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // A listener added during a dispatch is called from the next dispatch on; one removed during a
    // dispatch is not called again, not even later in the same dispatch.
    Subscription addEventListener(std::string_view type, Listener listener);

    // Typed form: addEventListener<TouchEvent>("touch", [](TouchEvent& e) { ... }).
    // Events of the type that are not an E are not delivered to this listener.
    template <class E, class F>
        requires(!std::is_same_v<E, Event> && std::is_invocable_v<F&, E&>)
    Subscription addEventListener(std::string_view type, F listener) {
        return addEventListener(type, Listener([fn = std::move(listener)](Event& event) mutable {
                                    if (auto* typed = dynamic_cast<E*>(&event)) fn(*typed);
                                }));
    }
    // A listener that takes no event.
    template <class F>
        requires(std::is_invocable_v<F&> && !std::is_invocable_v<F&, Event&>)
    Subscription addEventListener(std::string_view type, F listener) {
        return addEventListener(type, Listener([fn = std::move(listener)](Event&) mutable { fn(); }));
    }

    bool hasEventListener(std::string_view type) const;
    // Removes every listener (dispose); their subscriptions become inactive.
    void removeEventListeners();
    void removeEventListeners(std::string_view type);

    // Delivers to this object's listeners and, if the event bubbles, along the chain returned by
    // bubbleChain(), which is fixed before the first listener runs. Returns false when a listener
    // called preventDefault.
    bool dispatchEvent(Event& event);
    bool dispatchEventWith(std::string_view type, bool bubbles = false);

    // Delivers the event along a chain fixed earlier, chain[0] being the target (a touch keeps the
    // chain it had when it began). Only chain[0] hears an event that does not bubble. Dispatchers in
    // visited are skipped and every one reached is added, so one event sent along several
    // overlapping chains reaches each object once. Returns false when a listener called
    // preventDefault.
    static bool dispatchAlong(Event& event, const std::vector<EventDispatcher*>& chain,
                              std::vector<const EventDispatcher*>& visited);

protected:
    // The ancestors an event bubbles through, nearest first. Display objects give their parents.
    virtual void appendBubbleChain(std::vector<EventDispatcher*>& chain) const;

private:
    std::shared_ptr<detail::ListenerRegistry> registry_;
};

}  // namespace halvane::runtime
