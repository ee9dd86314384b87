/*
 * Checks how a scroll position behaves around its range: a drag past an edge is damped and can be
 * undone, a release eases back onto the edge, and a throw lands slightly beyond it. The edge holds
 * two limits, which the tests query with positions and times.
 */
#include "runtime/scroll/ElasticEdge.h"

#include <gtest/gtest.h>

using namespace halvane::runtime;

TEST(ElasticEdgeTest, DragBeyondAnEdgeFollowsOnlyPartly) {
    const ElasticEdge edge(0, 1000);
    struct Case {
        double raw, shown;
    };
    // Beyond an edge 0.33 of the excess shows: 1300 is 300 past 1000, giving 1000 + 99 = 1099.
    // unresist turns 1099 back into 1300.
    for (const auto& c : {Case{500, 500}, Case{0, 0}, Case{-100, -33}, Case{1300, 1099}}) {
        EXPECT_NEAR(edge.resist(c.raw), c.shown, 1e-9) << c.raw;
        EXPECT_NEAR(edge.unresist(c.shown), c.raw, 1e-9) << c.raw;
    }
    EXPECT_TRUE(edge.isBeyond(-0.5));
    EXPECT_FALSE(edge.isBeyond(1000));
}

TEST(ElasticEdgeTest, ContentSmallerThanTheViewHasOneRestPosition) {
    // The maximum lies below the minimum here, and the minimum wins.
    const ElasticEdge edge(0, -200);
    EXPECT_EQ(edge.clamp(50), 0);
    EXPECT_NEAR(edge.resist(60), 19.8, 1e-9);
    EXPECT_EQ(edge.springBack(60, 1.0), 0);
}

TEST(ElasticEdgeTest, SpringsBackOntoTheNearestEdge) {
    const ElasticEdge edge(0, 1000);
    EXPECT_EQ(edge.springBack(-60, 0), -60);
    const double quarter = edge.springBack(-60, 0.125);
    const double half = edge.springBack(-60, 0.25);
    EXPECT_GT(quarter, -60);
    EXPECT_GT(half - quarter, 0);
    EXPECT_GT(quarter + 60, half - quarter);  // easing out: fastest at the start
    EXPECT_EQ(edge.springBack(-60, 0.5), 0);
    EXPECT_TRUE(edge.springBackFinished(0.5));
    EXPECT_EQ(edge.springBack(1040, 0.5), 1000);
    EXPECT_EQ(edge.springBack(400, 0.1), 400);  // inside: nothing to do
}

TEST(ElasticEdgeTest, ThrowPastAnEdgeOvershootsALittle) {
    const ElasticEdge edge(0, 1000);
    // Of the 800 beyond the edge, 0.05 remains: 40.
    EXPECT_NEAR(edge.throwOvershoot(1800), 1040, 1e-9);
    EXPECT_NEAR(edge.throwOvershoot(-400), -20, 1e-9);
    EXPECT_EQ(edge.throwOvershoot(700), 700);
}
