/*
 * Checks the glide that follows a release: friction slows it from the starting velocity until a
 * minimum speed ends it. The static distance and duration figures are compared with a step-by-step
 * loop, and the later tests aim the glide at a new target or cut it short at an edge.
 */
#include "runtime/scroll/ThrowSimulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace halvane::runtime;

TEST(ThrowSimulationTest, DistanceAndDurationMatchFrictionAppliedEveryMillisecond) {
    for (double velocity : {100.0, 2000.0, -3500.0}) {
        SCOPED_TRACE(velocity);
        // Velocities are per second but the loop steps by the millisecond, so 2000 starts as 2 per
        // step.
        double v = velocity / 1000, x = 0;
        int ms = 0;
        while (std::abs(v) > ThrowSimulation::MINIMUM_VELOCITY / 1000) {
            v *= 0.998;
            x += v;
            ++ms;
        }
        EXPECT_NEAR(ThrowSimulation::distanceFor(velocity), x, std::abs(x) * 0.005);
        EXPECT_NEAR(ThrowSimulation::durationFor(velocity), ms / 1000.0, 0.002);
    }
    // Without a cut-off the steps would sum to 2 * 0.998 / 0.002 = 998; ending at the minimum
    // speed leaves about 989.
    EXPECT_NEAR(ThrowSimulation::distanceFor(2000), 989.0, 0.1);
}

TEST(ThrowSimulationTest, GlidesFromTheReleaseVelocityToRest) {
    ThrowSimulation glide(100, 2000);
    EXPECT_NEAR(glide.target(), 1089.0, 0.1);
    EXPECT_EQ(glide.positionAt(0), 100);
    EXPECT_NEAR(glide.velocityAt(0), 2000, 1);
    double previous = 100;
    for (double t = 0.1; t < glide.duration(); t += 0.1) {
        const double x = glide.positionAt(t);
        EXPECT_GT(x, previous);
        EXPECT_LT(glide.velocityAt(t), glide.velocityAt(t - 0.1));
        previous = x;
    }
    EXPECT_FALSE(glide.isFinished(glide.duration() - 0.01));
    EXPECT_TRUE(glide.isFinished(glide.duration()));
    EXPECT_EQ(glide.positionAt(glide.duration() + 1), glide.target());
    EXPECT_EQ(glide.velocityAt(glide.duration()), 0);
}

TEST(ThrowSimulationTest, RetargetedGlideEndsOnTheNewTarget) {
    ThrowSimulation glide(0, 1500);
    const double duration = glide.duration();
    // retarget keeps the duration and changes where the glide ends, so the speed along the way
    // changes with it.
    glide.retarget(600);  // the next page
    EXPECT_EQ(glide.duration(), duration);
    EXPECT_EQ(glide.positionAt(duration), 600);
    EXPECT_GT(glide.positionAt(duration / 2), 300);  // still slowing down, not linear

    ThrowSimulation release(250, 5);  // let go with hardly any speed
    EXPECT_EQ(release.duration(), 0);
    EXPECT_EQ(release.target(), 250);
    // This release has no duration to keep, so the second argument supplies one.
    release.retarget(300, 0.3);
    EXPECT_EQ(release.duration(), 0.3);
    EXPECT_GT(release.positionAt(0.15), 250);
    EXPECT_EQ(release.positionAt(0.3), 300);
}

TEST(ThrowSimulationTest, LowerRateStopsSoonerAndBadRatesAreRefused) {
    EXPECT_LT(ThrowSimulation::distanceFor(2000, 0.99), ThrowSimulation::distanceFor(2000, 0.998));
    // A rate of 1 would never slow the glide and 0 would stop it at once, so both ends of the
    // range are refused.
    EXPECT_THROW(ThrowSimulation(0, 100, 1.0), std::invalid_argument);
    EXPECT_THROW(ThrowSimulation(0, 100, 0.0), std::invalid_argument);
    EXPECT_THROW(ThrowSimulation(0, NAN), std::invalid_argument);
}

TEST(ThrowSimulationTest, StoppedAtAnEdgeTheGlideKeepsItsPathUpToIt) {
    const ThrowSimulation free(0, 2000);
    ThrowSimulation glide(0, 2000);
    // stopAt cuts the path short in time instead of rescaling it, so the glide meets the edge
    // while still faster than the minimum speed.
    glide.stopAt(300);
    EXPECT_LT(glide.duration(), free.duration());
    EXPECT_EQ(glide.positionAt(glide.duration()), 300);
    EXPECT_NEAR(glide.velocityAt(0), 2000, 1);
    EXPECT_NEAR(glide.positionAt(glide.duration() / 2), free.positionAt(glide.duration() / 2), 1e-6);
    EXPECT_GT(glide.velocityAt(glide.duration() * 0.99), ThrowSimulation::MINIMUM_VELOCITY);

    ThrowSimulation beyond(0, 2000);  // past the free rest point: aimed there like retarget
    beyond.stopAt(5000);
    EXPECT_EQ(beyond.duration(), free.duration());
    EXPECT_EQ(beyond.positionAt(beyond.duration()), 5000);
}
