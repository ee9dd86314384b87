#include "runtime/scroll/VelocityTracker.h"

#include <gtest/gtest.h>

using namespace halvane::runtime;

TEST(VelocityTrackerTest, SteadyMotionGivesItsVelocity) {
    VelocityTracker tracker;
    double t = 0;
    for (int i = 0; i < 30; ++i, t += 0.016) tracker.addSample(t, {100 + 1000 * t, 400 - 500 * t});
    const Point v = tracker.velocity(t - 0.016);
    EXPECT_NEAR(v.x, 1000, 1e-6);
    EXPECT_NEAR(v.y, -500, 1e-6);
}

TEST(VelocityTrackerTest, OnlyRecentSamplesCount) {
    VelocityTracker tracker;
    // A slow start, then a quick flick over the last 80 ms.
    for (int i = 0; i <= 10; ++i) tracker.addSample(i * 0.05, {i * 1.0, 0});
    for (int i = 1; i <= 5; ++i) tracker.addSample(0.5 + i * 0.016, {10 + i * 32.0, 0});
    EXPECT_NEAR(tracker.velocity(0.58).x, 2000, 150);
}

TEST(VelocityTrackerTest, FingerThatRestsBeforeLiftingThrowsNothing) {
    VelocityTracker tracker;
    for (int i = 0; i < 10; ++i) tracker.addSample(i * 0.016, {i * 20.0, 0});
    const double last = 9 * 0.016;
    EXPECT_GT(tracker.velocity(last).x, 1000);
    EXPECT_EQ(tracker.velocity(last + 0.2), (Point{}));
    tracker.addSample(last + 0.2, {180, 0});  // the release, where the finger rested
    EXPECT_EQ(tracker.velocity(last + 0.2), (Point{}));
}

TEST(VelocityTrackerTest, CoalescedAndOutOfOrderSamples) {
    VelocityTracker tracker;
    tracker.addSample(1.0, {0, 0});
    tracker.addSample(1.05, {10, 0});
    tracker.addSample(1.05, {50, 0});  // same time: replaces
    EXPECT_NEAR(tracker.velocity(1.05).x, 1000, 1e-6);
    EXPECT_EQ(tracker.sampleCount(), 2u);
    tracker.addSample(0.5, {0, 0});  // clock went back: start over
    EXPECT_EQ(tracker.sampleCount(), 1u);
    EXPECT_EQ(tracker.velocity(0.5), (Point{}));
}
