/*
 * Pins down how listeners come and go on an EventDispatcher. Delivery depends on the Subscription
 * that addEventListener returns, so the tests keep it in a local and end it by scope, by reset()
 * or by destroying the dispatcher, then check what still fires. Listeners report back through
 * captured locals.
 */
#include "runtime/events/EventDispatcher.h"

#include <gtest/gtest.h>

#include <optional>

using namespace halvane::runtime;

namespace {

struct PayloadEvent : Event {
    PayloadEvent(int v) : Event("payload"), value(v) {}
    int value;
};

}  // namespace

TEST(EventDispatcherTest, DroppedSubscriptionEndsDelivery) {
    EventDispatcher dispatcher;
    int calls = 0;
    {
        auto subscription = dispatcher.addEventListener("ping", [&] { ++calls; });
        dispatcher.dispatchEventWith("ping");
    }
    dispatcher.dispatchEventWith("ping");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(dispatcher.hasEventListener("ping"));
}

TEST(EventDispatcherTest, ListenerRemovedDuringDispatchDoesNotFire) {
    EventDispatcher dispatcher;
    // Optional, so the first listener can end this subscription while the dispatch that would
    // reach it is still running.
    std::optional<Subscription> second;
    int secondCalls = 0;
    auto first = dispatcher.addEventListener("ping", [&] { second.reset(); });
    second.emplace(dispatcher.addEventListener("ping", [&] { ++secondCalls; }));
    dispatcher.dispatchEventWith("ping");
    EXPECT_EQ(secondCalls, 0);
}

TEST(EventDispatcherTest, ListenerAddedDuringDispatchFiresFromNextDispatch) {
    EventDispatcher dispatcher;
    // Holds the subscriptions made inside the listener; otherwise they would end as it returns and
    // lateCalls would stay 0.
    std::vector<Subscription> added;
    int lateCalls = 0;
    auto first = dispatcher.addEventListener("ping", [&] {
        added.push_back(dispatcher.addEventListener("ping", [&] { ++lateCalls; }));
    });
    dispatcher.dispatchEventWith("ping");
    EXPECT_EQ(lateCalls, 0);
    dispatcher.dispatchEventWith("ping");
    // The second dispatch adds another late listener, which again has to wait; only the one added
    // before counts, so 1 and not 2.
    EXPECT_EQ(lateCalls, 1);
}

TEST(EventDispatcherTest, TypedListenerReceivesPayload) {
    EventDispatcher dispatcher;
    int seen = 0;
    auto sub = dispatcher.addEventListener<PayloadEvent>("payload", [&](PayloadEvent& e) { seen = e.value; });
    PayloadEvent event(42);
    dispatcher.dispatchEvent(event);
    EXPECT_EQ(seen, 42);
}

TEST(EventDispatcherTest, SubscriptionOutlivesDispatcher) {
    auto dispatcher = std::make_unique<EventDispatcher>();
    auto subscription = dispatcher->addEventListener("ping", [] {});
    EXPECT_TRUE(subscription.active());
    dispatcher.reset();
    EXPECT_FALSE(subscription.active());
    subscription.reset();  // must not touch the dead dispatcher
}

TEST(EventDispatcherTest, PreventDefaultIsReported) {
    EventDispatcher dispatcher;
    auto sub = dispatcher.addEventListener("key", [](Event& e) { e.preventDefault(); });
    // A false result tells the caller that a listener prevented the default.
    EXPECT_FALSE(dispatcher.dispatchEventWith("key"));
}
