/*
 * Drives one scroll axis by hand, without a list or a clock, and checks where it comes to rest. A
 * test sets the range and the settings, drags, releases or animates the axis, then passes time
 * with advance, either directly or frame by frame through run. A drag needs beginDrag before
 * dragBy, and release turns it into a throw, a spring back or a page snap for advance to play out.
 */
#include "runtime/list/ScrollAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace halvane::runtime;

namespace {

// Runs the motion in 60 Hz frames until it rests; returns the positions seen.
std::vector<double> run(ScrollAxis& axis, double maxSeconds = 10) {
    std::vector<double> seen;
    // The time limit keeps a motion that does not come to rest from hanging the test; the checks
    // after the loop still run.
    for (double t = 0; axis.isAnimating() && t < maxSeconds; t += 1.0 / 60) {
        axis.advance(1.0 / 60);
        seen.push_back(axis.position());
    }
    return seen;
}

ScrollAxis axisWithMaximum(double maximum, bool pixels = true) {
    ScrollAxis axis;
    axis.settings.snapToPixels = pixels;
    axis.setMaximum(maximum);
    return axis;
}

}  // namespace

TEST(ScrollAxisTest, ThrowSlowsDownAndRestsOnAWholePixel) {
    ScrollAxis axis = axisWithMaximum(10000);
    axis.setPosition(100.4);
    EXPECT_EQ(axis.position(), 100);
    axis.beginDrag();
    axis.dragBy(33.3);
    // Rounding 133.7 to the nearest pixel would give 134, so the drag must add to the shown 100 or
    // the position must be cut down.
    EXPECT_EQ(axis.position(), 133);
    axis.release(1500);
    ASSERT_TRUE(axis.isAnimating());
    const double rest = axis.restPosition();
    const auto seen = run(axis);
    ASSERT_GT(seen.size(), 30u);
    EXPECT_FALSE(axis.isAnimating());
    EXPECT_EQ(axis.position(), rest);
    EXPECT_EQ(axis.position(), std::floor(axis.position()));
    EXPECT_NEAR(axis.position(), 133 + ThrowSimulation::distanceFor(1500), 1);
    EXPECT_GT(seen[1] - seen[0], seen[20] - seen[19]);
}

TEST(ScrollAxisTest, DragBeyondAnEdgeGivesAndSpringsBack) {
    ScrollAxis axis = axisWithMaximum(500, false);
    axis.beginDrag();
    axis.dragBy(-90);
    EXPECT_NEAR(axis.position(), -90 * ElasticEdge::DEFAULT_ELASTICITY, 1e-9);
    axis.release(0);
    axis.advance(ElasticEdge::DEFAULT_SPRING_BACK_DURATION / 2);
    EXPECT_LT(axis.position(), 0);
    EXPECT_GT(axis.position(), -90 * ElasticEdge::DEFAULT_ELASTICITY);
    axis.advance(ElasticEdge::DEFAULT_SPRING_BACK_DURATION / 2);
    EXPECT_EQ(axis.position(), 0);
    EXPECT_FALSE(axis.isAnimating());

    // A drag that begins beyond the edge continues from what is shown.
    axis.beginDrag();
    axis.dragBy(-30);
    // Taking the shown position for the raw drag distance would apply the elasticity twice: at a
    // third, a pull of 30 shows as 10 and would then show as 3.3.
    axis.beginDrag();
    axis.dragBy(0);
    EXPECT_NEAR(axis.position(), -30 * ElasticEdge::DEFAULT_ELASTICITY, 1e-9);
}

TEST(ScrollAxisTest, WithoutElasticEdgesDragAndThrowStopAtTheEdge) {
    ScrollAxis axis = axisWithMaximum(500);
    axis.settings.elasticEdges = false;
    axis.beginDrag();
    axis.dragBy(-90);
    EXPECT_EQ(axis.position(), 0);
    axis.dragBy(450);
    axis.release(3000);
    run(axis);
    EXPECT_EQ(axis.position(), 500);
}

TEST(ScrollAxisTest, ThrowIntoAnEdgeOvershootsAtSpeedThenSettlesOnIt) {
    ScrollAxis axis = axisWithMaximum(500);
    axis.setPosition(400);
    axis.beginDrag();
    axis.release(3000);
    // One frame at 3000 pixels a second covers 50, which takes the axis from 400 to 450, just
    // short of the edge.
    axis.advance(1.0 / 60);
    EXPECT_NEAR(axis.position(), 450, 2);  // still at the release speed
    const auto seen = run(axis);
    EXPECT_GT(*std::max_element(seen.begin(), seen.end()), 500);
    EXPECT_EQ(axis.position(), 500);
}

TEST(ScrollAxisTest, PagedReleaseSettlesOnAPage) {
    struct Case {
        double dragged, velocity, page;
    };
    const Case cases[] = {
        {100, 0, 0},     // less than half a page, no speed: back
        {200, 0, 300},   // more than half: on
        {60, 900, 300},  // short flick: on
        {60, -900, 0},   // flick back
        {350, 2000, 600},  // fast: never more than one page on
        {-50, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dragged << " at " << c.velocity);
        ScrollAxis axis = axisWithMaximum(2700);
        axis.settings.snapToPages = true;
        axis.settings.pageSize = 300;
        axis.beginDrag();
        axis.dragBy(c.dragged);
        axis.release(c.velocity);
        // The page is settled at release, before any time passes; the run that follows checks that
        // the motion really ends there.
        EXPECT_EQ(axis.restPosition(), c.page);
        run(axis);
        EXPECT_EQ(axis.position(), c.page);
    }
}

TEST(ScrollAxisTest, StopEndsTheMotionInsideTheRange) {
    ScrollAxis axis = axisWithMaximum(500);
    axis.beginDrag();
    axis.dragBy(-60);
    // No advance follows, so stop itself must bring the pulled axis back to the edge at once,
    // without a spring.
    axis.stop();
    EXPECT_EQ(axis.position(), 0);
    axis.animateTo(400, 1);
    axis.advance(0.5);
    const double halfway = axis.position();
    EXPECT_GT(halfway, 200);  // eased out
    axis.stop();
    axis.advance(0.5);
    EXPECT_EQ(axis.position(), halfway);
    EXPECT_FALSE(axis.isAnimating());
}
