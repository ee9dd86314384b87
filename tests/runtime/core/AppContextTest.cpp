#include "runtime/core/AppContext.h"
#include "runtime/core/WhileAlive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvane::runtime {
namespace {

std::vector<std::string> ends;

struct Counter {
    int value = 0;
};

// Records its end, and what it still finds of the older slots then.
struct Service {
    std::string name;
    ~Service() {
        const auto* counter = AppContext::current().find<Counter>();
        ends.push_back(name + (counter ? " saw counter " + std::to_string(counter->value) : " saw no counter"));
    }
};

struct Later : Service {};

int resetsRun = 0;
const AppContext::Reset countResets([] { ++resetsRun; });

TEST(AppContextTest, SlotsAreMadeOnFirstUseAndEndNewestFirst) {
    ends.clear();
    AppContext context;
    EXPECT_EQ(context.find<Counter>(), nullptr);
    context.get<Counter>().value = 3;
    EXPECT_EQ(context.get<Counter>().value, 3);
    auto service = std::make_shared<Service>();
    service->name = "service";
    context.set(service);
    EXPECT_EQ(context.share<Service>(), service);
    service.reset();

    // The current context is the one the destructors look in.
    AppContext::current().set(std::make_shared<Service>()).name = "first";
    AppContext::current().get<Counter>().value = 7;
    AppContext::current().set(std::make_shared<Later>()).name = "second";
    const int resetsBefore = resetsRun;
    AppContext::current().clear();
    EXPECT_EQ(ends, (std::vector<std::string>{"second saw counter 7", "first saw no counter"}));
    EXPECT_TRUE(AppContext::current().empty());
    EXPECT_EQ(resetsRun, resetsBefore + 1);
}

TEST(AppContextTest, SetReplacesOnceTheNewValueIsInAndEraseEmptiesFirst) {
    ends.clear();
    auto& context = AppContext::current();
    context.get<Counter>().value = 1;
    context.set(std::make_shared<Service>()).name = "old";
    context.set(std::make_shared<Service>()).name = "new";
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], "old saw counter 1");
    EXPECT_EQ(context.find<Service>()->name, "new");

    context.erase<Counter>();
    EXPECT_EQ(context.find<Counter>(), nullptr);
    context.erase<Counter>();  // an empty slot: nothing happens
    context.erase<Service>();
    EXPECT_EQ(ends.back(), "new saw no counter");
    EXPECT_TRUE(context.empty());
}

// A destructor that fills a slot again during the clear is ended by the same clear.
struct Refiller {
    ~Refiller() { AppContext::current().get<Counter>().value = 9; }
};

TEST(AppContextTest, AClearEndsWhatTheEndingValuesMake) {
    AppContext::current().get<Refiller>();
    AppContext::current().clear();
    EXPECT_TRUE(AppContext::current().empty());
}

struct Owner {
    bool disposed = false;
    bool isDisposed() const { return disposed; }
};

TEST(WhileAliveTest, RunsOnlyWhileTheOwnerLivesAndIsNotDisposed) {
    auto owner = std::make_shared<Owner>();
    int calls = 0;
    std::function<void(int)> add = whileAlive(std::weak_ptr(owner), [&](int n) { calls += n; });
    add(2);
    EXPECT_EQ(calls, 2);
    owner->disposed = true;
    add(2);
    EXPECT_EQ(calls, 2);

    // A plain token has no disposal; the owner is held for the call, so it may let go of itself.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    std::function<void()> dropOwner = whileAlive(std::weak_ptr(token), [&] {
        token.reset();
        EXPECT_FALSE(watch.expired());
        ++calls;
    });
    dropOwner();
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(watch.expired());
    dropOwner();
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace halvane::runtime
