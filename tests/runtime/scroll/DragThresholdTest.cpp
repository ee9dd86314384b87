#include "runtime/scroll/DragThreshold.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace halvane::runtime;

TEST(DragThresholdTest, PhysicalDistanceOnEveryDensity) {
    EXPECT_DOUBLE_EQ(DragThreshold().pixels(), 12.8);
    EXPECT_DOUBLE_EQ(DragThreshold(320).pixels(), 25.6);
    EXPECT_DOUBLE_EQ(DragThreshold(0).pixels(), 12.8);  // unknown density
    EXPECT_DOUBLE_EQ(DragThreshold(NAN).pixels(), 12.8);
    EXPECT_DOUBLE_EQ(DragThreshold(100, 0.5).pixels(), 50);
}

TEST(DragThresholdTest, StartingAxis) {
    const DragThreshold threshold;  // 12.8 px
    struct Case {
        double dx, dy;
        bool horizontal, vertical;
        DragAxis expected;
    };
    const Case cases[] = {
        {12.7, 0, true, true, DragAxis::None},
        {12.8, 0, true, true, DragAxis::Horizontal},
        {-13, 2, true, true, DragAxis::Horizontal},
        {3, -20, true, true, DragAxis::Vertical},
        {20, 30, true, true, DragAxis::Vertical},   // both passed: the larger wins
        {30, 20, true, true, DragAxis::Horizontal},
        {30, 0, false, true, DragAxis::None},       // horizontal scrolling off
        {30, 13, false, true, DragAxis::Vertical},  // a vertical list takes its own axis
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        EXPECT_EQ(threshold.startingAxis(c.dx, c.dy, c.horizontal, c.vertical), c.expected);
    }
}

TEST(DragThresholdTest, DragOriginLiesTheThresholdTowardsTheFinger) {
    const DragThreshold threshold;  // 12.8 px
    struct Case {
        double start, moved, expected;
    };
    const Case cases[] = {
        {100, 20, 112.8},  // the content then follows by 20 - 12.8
        {100, -20, 87.2},
        {100, 12.8, 112.8},  // just past: no jump
        {100, 5, 100},       // under the threshold (an axis the other one decided)
        {100, -5, 100},
        {0, 250, 12.8},  // a first report far past it keeps all the travel beyond the threshold
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " moved " << c.moved);
        EXPECT_DOUBLE_EQ(threshold.dragOrigin(c.start, c.moved), c.expected);
    }
}
