/*
 * Feeds time steps by hand to a Juggler holding tweens, delayed calls and a nested juggler, then
 * checks the sprite positions and callback counts that result. The fixture gives the tests a
 * juggler and two sprites at x 0, and moveX makes a tween that is already registered, so a test
 * can go straight to advanceTime and read x. Times are in seconds. Several tests change the
 * juggler from a callback in the middle of an advance, where the order of adding decides who runs
 * first.
 */
#include "runtime/animation/Juggler.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace halvane::runtime;

namespace {

struct Sprite {
    virtual ~Sprite() = default;
    double x = 0;
};
struct Named {
    virtual ~Named() = default;
    std::string name;
};
// Two polymorphic bases: a Named* and a Button* to one object are different addresses.
struct Button : Sprite, Named {};

struct JugglerTest : ::testing::Test {
    Juggler juggler;
    std::shared_ptr<Sprite> a = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> b = std::make_shared<Sprite>();

    // juggler.tween both creates the tween and registers it, so callers need no add. The accessors
    // capture a raw pointer, which is valid only as long as the fixture keeps the sprite.
    std::shared_ptr<Tween> moveX(const std::shared_ptr<Sprite>& sprite, double duration, double endX) {
        auto tween = juggler.tween(sprite, duration);
        Sprite* raw = sprite.get();
        tween->animate([raw] { return raw->x; }, [raw](double v) { raw->x = v; }, endX);
        return tween;
    }
};

}  // namespace

TEST_F(JugglerTest, AdvancesAndDropsFinishedObjects) {
    auto tween = moveX(a, 1.0, 10);
    juggler.add(tween);  // a second add is ignored
    EXPECT_EQ(juggler.size(), 1u);
    juggler.advanceTime(0.5);
    EXPECT_EQ(a->x, 5);
    juggler.advanceTime(0.5);
    EXPECT_EQ(a->x, 10);
    // The tween left by itself on reaching its duration, while the juggler's clock adds up what it
    // was fed: 0.5 + 0.5.
    EXPECT_FALSE(juggler.contains(tween));
    EXPECT_DOUBLE_EQ(juggler.elapsedTime(), 1.0);
}

TEST_F(JugglerTest, RemoveTweensByTarget) {
    moveX(a, 1.0, 10);
    moveX(a, 1.0, 20);
    moveX(b, 1.0, 10);
    EXPECT_TRUE(juggler.containsTweens(a));
    juggler.removeTweens(a);
    EXPECT_FALSE(juggler.containsTweens(a.get()));
    juggler.advanceTime(0.5);
    EXPECT_EQ(a->x, 0);
    EXPECT_EQ(b->x, 5);
}

TEST_F(JugglerTest, TargetIdentityIsTheWholeObjectWhicheverBaseMadeTheTween) {
    auto button = std::make_shared<Button>();
    std::shared_ptr<Named> asNamed = button;
    // If the two addresses were equal, the checks below would pass even with targets compared by
    // plain pointer value.
    ASSERT_NE(static_cast<const void*>(asNamed.get()), static_cast<const void*>(button.get()));
    juggler.tween(asNamed, 1.0);
    EXPECT_TRUE(juggler.containsTweens(button.get()));
    EXPECT_TRUE(juggler.containsTweens(static_cast<Sprite*>(button.get())));
    juggler.removeTweens(button);
    EXPECT_TRUE(juggler.empty());
}

TEST_F(JugglerTest, ObjectRemovedDuringAdvanceIsNotAdvancedAgain) {
    auto first = moveX(a, 1.0, 10);
    auto second = moveX(b, 1.0, 10);
    first->onUpdate([&] {
        // first was added before second, so a->x is already 5 when this callback takes second out,
        // and second must not move later in the same pass.
        juggler.remove(second);
        juggler.remove(first);  // itself, while it runs
    });
    juggler.advanceTime(0.5);
    EXPECT_EQ(a->x, 5);
    EXPECT_EQ(b->x, 0);
    EXPECT_TRUE(juggler.empty());
}

TEST_F(JugglerTest, ObjectAddedDuringAdvanceStartsWithTheNextOne) {
    std::shared_ptr<Tween> late;
    auto first = moveX(a, 1.0, 10);
    // late joins in mid-pass and has to wait: were it advanced in this pass too, b->x would be 5
    // after the first step already.
    first->onStart([&] { late = moveX(b, 1.0, 10); });
    juggler.advanceTime(0.5);
    EXPECT_EQ(b->x, 0);
    EXPECT_TRUE(juggler.contains(late));
    juggler.advanceTime(0.5);
    EXPECT_EQ(b->x, 5);
}

TEST_F(JugglerTest, PurgeDuringAdvanceStopsEverything) {
    auto first = moveX(a, 1.0, 10);
    moveX(b, 1.0, 10);
    first->onUpdate([&] { juggler.purge(); });
    juggler.advanceTime(0.5);
    EXPECT_EQ(b->x, 0);
    EXPECT_TRUE(juggler.empty());
}

TEST_F(JugglerTest, CallbackExceptionPropagatesAndLeavesTheJugglerUsable) {
    auto failing = moveX(a, 1.0, 10);
    moveX(b, 2.0, 10);
    failing->onComplete([] { throw std::runtime_error("boom"); });
    EXPECT_THROW(juggler.advanceTime(1.0), std::runtime_error);
    EXPECT_EQ(b->x, 0);  // after the failing tween: waits for the next frame
    juggler.advanceTime(1.0);
    // This tween lasts 2 seconds, so one second brings it to 5. The second lost to the exception
    // is not made up, or x would be 10 here.
    EXPECT_EQ(b->x, 5);
    EXPECT_FALSE(juggler.contains(failing));
    EXPECT_EQ(juggler.size(), 1u);
}

TEST_F(JugglerTest, ChainedTweenTakesOverOnCompletion) {
    auto first = moveX(a, 1.0, 10);
    // Built directly rather than through juggler.tween, so it is not registered until first
    // completes and hands over.
    auto next = std::make_shared<Tween>(a, 1.0);
    Sprite* raw = a.get();
    next->animate([raw] { return raw->x; }, [raw](double v) { raw->x = v; }, 0);
    first->setNextTween(next);
    juggler.advanceTime(1.0);
    EXPECT_EQ(a->x, 10);
    EXPECT_TRUE(juggler.contains(next));
    juggler.advanceTime(0.5);
    // next reads its start value when it begins, by which time x is 10, so half way to 0 is 5. A
    // start value read at construction would have been 0.
    EXPECT_EQ(a->x, 5);
}

TEST_F(JugglerTest, DelayedCallFiresOnceAndCanBeCancelled) {
    int fired = 0, cancelledFired = 0;
    juggler.delayCall([&] { ++fired; }, 0.5);
    auto cancelled = juggler.delayCall([&] { ++cancelledFired; }, 0.5);
    juggler.advanceTime(0.3);
    EXPECT_EQ(fired, 0);
    juggler.remove(cancelled);
    juggler.advanceTime(0.3);
    // 0.3 + 0.3 has already passed the 0.5 delay; the further second shows that the call does not
    // fire again.
    juggler.advanceTime(1.0);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelledFired, 0);
    EXPECT_TRUE(juggler.empty());
}

TEST_F(JugglerTest, RepeatingDelayedCallCatchesUpOnALongFrame) {
    int fired = 0;
    auto call = juggler.delayCall([&] { ++fired; }, 0.1);
    // Zero means no limit. The step of 0.35 covers three whole periods of 0.1 and leaves 0.05 on
    // the call's own clock.
    call->setRepeatCount(0);
    juggler.advanceTime(0.35);
    EXPECT_EQ(fired, 3);
    EXPECT_NEAR(call->currentTime(), 0.05, 1e-9);
}

TEST_F(JugglerTest, NestedJugglerIsAdvancedWithItsParent) {
    auto inner = std::make_shared<Juggler>();
    auto tween = std::make_shared<Tween>(a, 1.0);
    Sprite* raw = a.get();
    tween->animate([raw] { return raw->x; }, [raw](double v) { raw->x = v; }, 10);
    // The tween is added to inner alone and the test advances only the parent, so x can reach 5
    // just by time passed down.
    inner->add(tween);
    juggler.add(inner);
    juggler.advanceTime(0.5);
    EXPECT_EQ(a->x, 5);
}
