#include "runtime/scroll/VelocityTracker.h"

#include <gtest/gtest.h>

#include <vector>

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

// Flicks of 2000 px/s at the release, sampled as the input events came, against how the finger
// ended: the release repeats the last position and comes a little later, or much later.
TEST(VelocityTrackerTest, ReleaseSpeedFromEventTimes) {
    struct Case {
        const char* name;
        std::vector<double> times;  // of the moves; positions follow 2000 px/s
        double releaseAfterLast;
        double expected;
    };
    const Case cases[] = {
        {"60 fps", {0, 0.016, 0.033, 0.05, 0.066, 0.083, 0.1}, 0.016, 2000},
        {"uneven events", {0, 0.008, 0.03, 0.034, 0.06, 0.1}, 0.004, 2000},
        {"50 ms frames", {0, 0.05, 0.1, 0.15}, 0.03, 2000},
        {"one move, then up at once", {0, 0.02}, 0, 2000},
        {"rested 40 ms", {0, 0.016, 0.033, 0.05}, 0.04, 0},
        {"rested 300 ms", {0, 0.016, 0.033, 0.05}, 0.3, 0},
        {"a single move", {0.05}, 0.01, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VelocityTracker tracker;
        for (double t : c.times) tracker.addSample(t, {0, 100 + 2000 * t});
        const double last = c.times.back();
        const double release = last + c.releaseAfterLast;
        tracker.addSample(release, {0, 100 + 2000 * last});  // the release, where the finger is
        EXPECT_NEAR(tracker.velocity(release).y, c.expected, 1e-6);
        EXPECT_EQ(tracker.velocity(release).x, 0);
    }
}
