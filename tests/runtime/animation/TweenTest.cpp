/*
 * Feeds time steps to Tweens and compares the values they write with values worked out by hand. A
 * tween uses its target to tell whether it may still run, and reaches the animated value through
 * the accessors it was given. It works through its delay, then its cycles with a repeat delay
 * between them, and carries time left over from one phase into the next, so many steps here
 * straddle such a boundary. The test about lost targets goes through a Juggler to see that stopped
 * tweens are dropped as well.
 */
#include "runtime/animation/Juggler.h"
#include "runtime/animation/Tween.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace halvane::runtime;

namespace {

// Stands in for a display object: numeric properties behind setters, and a disposed state.
struct Box {
    double x = 0;
    double alpha = 1;
    // Counts setter calls, which tells an untouched box from one that was rewritten with the same
    // value.
    int writes = 0;
    bool disposed = false;
    // A box that answers true here stops its tween even though the object is still alive.
    bool isDisposed() const { return disposed; }
    void setX(double value) {
        x = value;
        ++writes;
    }
};

std::shared_ptr<Tween> tweenX(const std::shared_ptr<Box>& box, double duration, double endX,
                              Transition transition = Transitions::linear) {
    auto tween = std::make_shared<Tween>(box, duration, transition);
    // Raw on purpose: a shared_ptr captured in the setter would keep the box alive, and the tween
    // would never see its target expire.
    Box* raw = box.get();
    tween->animate([raw] { return raw->x; }, [raw](double v) { raw->setX(v); }, endX);
    return tween;
}

}  // namespace

TEST(TweenTest, FollowsItsTransitionAndLandsOnTheEndValue) {
    struct Case {
        Transition transition;
        double atQuarter, atHalf;
    };
    for (const Case& c : {Case{Transitions::linear, 25, 50}, Case{Transitions::easeIn, 1.5625, 12.5},
                          Case{Transitions::easeInOut, 6.25, 50}, Case{Transitions::easeOut, 57.8125, 87.5}}) {
        auto box = std::make_shared<Box>();
        auto tween = tweenX(box, 2.0, 100, c.transition);
        tween->advanceTime(0.5);
        EXPECT_NEAR(box->x, c.atQuarter, 1e-9);
        tween->advanceTime(0.5);
        EXPECT_NEAR(box->x, c.atHalf, 1e-9);
        // progress() is the eased value, not the share of time: easeIn at half time gives 0.125.
        EXPECT_NEAR(tween->progress(), c.atHalf / 100, 1e-12);
        // Runs far beyond the end. The value lands on exactly 100, hence the exact comparison.
        tween->advanceTime(5.0);
        EXPECT_EQ(box->x, 100);
        EXPECT_TRUE(tween->isComplete());
    }
}

TEST(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    auto box = std::make_shared<Box>();
    auto tween = tweenX(box, 1.0, 100);
    tween->setDelay(0.5);
    tween->advanceTime(0.4);
    EXPECT_EQ(box->writes, 0);
    // -1 marks a tween that is still in its delay; cycles count from 0.
    EXPECT_EQ(tween->currentCycle(), -1);
    box->x = 50;  // moved by someone else while the tween waits
    tween->advanceTime(0.6);  // 0.1 of delay left, then half the tween
    // Half way from 50 to 100 is 75. A start value read when the tween was made would give 50.
    EXPECT_NEAR(box->x, 75, 1e-9);
}

TEST(TweenTest, AnimateFromToIgnoresTheCurrentValue) {
    auto box = std::make_shared<Box>();
    box->alpha = 0.3;
    Tween tween(box, 1.0);
    // No getter is passed, so the start can only be the given 1.0. Starting from the current 0.3
    // would give 0.225 after a quarter.
    tween.animateFromTo([raw = box.get()](double v) { raw->alpha = v; }, 1.0, 0.0);
    tween.advanceTime(0.25);
    EXPECT_NEAR(box->alpha, 0.75, 1e-12);
}

TEST(TweenTest, ReverseRepeatsForEverBetweenTheEnds) {
    // The loading glow: 0 → 5 → 0 ... in 3 seconds each way, ease-in-out.
    auto box = std::make_shared<Box>();
    auto tween = tweenX(box, 3.0, 5, Transitions::easeInOut);
    tween->setReverse(true).setRepeatCount(0);
    // The entry at 3.75 lies a quarter into the second, reversed cycle: 5 * (1 - 0.0625) = 4.6875.
    const std::vector<std::pair<double, double>> expected = {
        {1.5, 2.5}, {3.0, 5.0}, {3.75, 5 * (1 - Transitions::easeInOut(0.25))}, {6.0, 0.0}, {7.5, 2.5}, {9.0, 5.0}};
    double now = 0;
    for (auto [time, x] : expected) {
        tween->advanceTime(time - now);
        now = time;
        EXPECT_NEAR(box->x, x, 1e-9) << "at " << time;
    }
    tween->advanceTime(3000.0);  // a thousand cycles in one go, even count: back at the start end
    EXPECT_NEAR(box->x, 5.0, 1e-9);
    EXPECT_FALSE(tween->isFinished());
}

TEST(TweenTest, RepeatCountAndRepeatDelayCarryOvershootIntoTheNextCycle) {
    auto box = std::make_shared<Box>();
    int repeats = 0, completes = 0;
    auto tween = tweenX(box, 1.0, 100);
    tween->setRepeatCount(3).setRepeatDelay(0.5).onRepeat([&] { ++repeats; }).onComplete([&] { ++completes; });
    tween->advanceTime(1.25);  // cycle 1 done, 0.25 into the repeat delay
    EXPECT_EQ(box->x, 100);
    // onRepeat fires when the cycle ends, not when the repeat delay after it is over.
    EXPECT_EQ(repeats, 1);
    tween->advanceTime(0.5);  // 0.25 of delay left, then a quarter of cycle 2
    EXPECT_NEAR(box->x, 25, 1e-9);
    tween->advanceTime(1.5 + 0.1);  // ends cycle 2, the delay and 0.35 of cycle 3
    EXPECT_NEAR(box->x, 35, 1e-9);
    EXPECT_EQ(repeats, 2);
    tween->advanceTime(10);
    EXPECT_EQ(box->x, 100);
    // Three cycles have two joins; the end of the last one calls onComplete instead of onRepeat.
    EXPECT_EQ(repeats, 2);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(tween->isComplete());
}

TEST(TweenTest, ResultDoesNotDependOnFrameSize) {
    for (double frame : {0.016, 0.1, 0.37, 1.3}) {
        auto box = std::make_shared<Box>();
        auto tween = tweenX(box, 1.0, 100, Transitions::easeOut);
        tween->setRepeatCount(4).setRepeatDelay(0.2).setReverse(true).setDelay(0.3);
        const double total = 3.0;  // delay 0.3, cycle, 0.2, reversed cycle, 0.2, then 0.3 into the third
        // Takes the whole frames that fit and then the remainder, so the different frame sizes all
        // end at 3.0. A frame of 1.3, for example, fits twice and leaves 0.4.
        int steps = static_cast<int>(total / frame);
        for (int i = 0; i < steps; ++i) tween->advanceTime(frame);
        tween->advanceTime(total - steps * frame);
        EXPECT_NEAR(box->x, 100 * Transitions::easeOut(0.3), 1e-6) << "frame " << frame;
        // Counted from 0, so 2 is the third cycle, which runs forward again after the reversed
        // second one.
        EXPECT_EQ(tween->currentCycle(), 2);
    }
}

TEST(TweenTest, CallbacksRunInOrder) {
    auto box = std::make_shared<Box>();
    std::string log;
    auto tween = tweenX(box, 1.0, 10);
    tween->setRepeatCount(2)
        .onStart([&] { log += "start "; })
        .onUpdate([&] { log += "update "; })
        .onRepeat([&] { log += "repeat "; })
        .onComplete([&] { log += "complete"; });
    tween->advanceTime(0.5);
    tween->advanceTime(0.5);
    tween->advanceTime(2.0);
    // Within a step the update comes before the callback that closes the cycle, and the second
    // cycle does not call onStart again.
    EXPECT_EQ(log, "start update update repeat update complete");
}

TEST(TweenTest, ZeroDurationJumpsToTheEndAndEndlessZeroCycleDoesNotHang) {
    auto box = std::make_shared<Box>();
    auto once = tweenX(box, 0.0, 42);
    once->advanceTime(0.016);
    EXPECT_EQ(box->x, 42);
    EXPECT_TRUE(once->isComplete());

    auto endless = tweenX(box, 0.0, 7);
    endless->setRepeatCount(0);
    // A cycle without length uses up no time, so a loop that ran until the whole second was spent
    // would never end.
    endless->advanceTime(1.0);
    EXPECT_EQ(box->x, 7);
    EXPECT_FALSE(endless->isFinished());
}

TEST(TweenTest, StopsWithoutTouchingAnExpiredOrDisposedTarget) {
    Juggler juggler;
    auto expiring = std::make_shared<Box>();
    auto disposing = std::make_shared<Box>();
    Box* disposingRaw = disposing.get();
    bool completed = false;
    auto a = tweenX(expiring, 1.0, 100);
    auto b = tweenX(disposing, 1.0, 100);
    a->onComplete([&] { completed = true; });
    // Trips if b is updated after its disposal, so completed stays false only if neither unwanted
    // callback ran.
    b->onUpdate([&] { completed = completed || disposingRaw->disposed; });
    juggler.add(a);
    juggler.add(b);
    // Brings both tweens into mid-run, so that they lose their targets after they have started
    // writing.
    juggler.advanceTime(0.5);
    expiring.reset();  // setters capture a raw pointer: touching it now would be a use after free
    disposing->disposed = true;
    const int writes = disposing->writes;
    juggler.advanceTime(1.0);
    EXPECT_TRUE(a->isStopped());
    EXPECT_TRUE(b->isStopped());
    EXPECT_FALSE(a->isComplete());
    EXPECT_EQ(disposing->writes, writes);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(juggler.empty());
}

TEST(TweenTest, LivenessTestOfARawTarget) {
    bool alive = true;
    double value = 0;
    int target = 0;
    // With a raw target the caller supplies the liveness test. The address stays valid throughout
    // this test, so the predicate alone is what ends the tween.
    Tween tween(&target, [&] { return alive; }, 1.0);
    tween.animate([&] { return value; }, [&](double v) { value = v; }, 10);
    tween.advanceTime(0.5);
    EXPECT_EQ(value, 5);
    alive = false;
    tween.advanceTime(0.1);
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(tween.isFinished());
    EXPECT_EQ(tween.target(), &target);
}
