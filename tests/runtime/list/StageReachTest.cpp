#include "runtime/list/StageReach.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace halvane::runtime;

// A horizontal list 540 wide and 200 tall on a 540-wide stage, placed and turned in several ways.
TEST(StageReachTest, SpanOfTheBandOnTheStage) {
    const double angle = 0.1, s = std::sin(angle), c = std::cos(angle);
    struct Case {
        const char* name;
        Matrix toStage;
        double from, to;
    };
    const Case cases[] = {
        {"upright", Matrix::identity(), 0, 540},
        {"moved right", Matrix::translation(100, 30), -100, 440},
        {"scaled", Matrix::scaling(2, 2), 0, 270},
        // Turned down to the right: the bottom edge's end lies left of the top's, so more shows.
        {"turned", Matrix::rotation(angle), 0, (540 + 200 * s) / c},
        {"turned the other way", Matrix::rotation(-angle), -200 * s / c, 540 / c},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const StageReach reach = StageReach::of(k.toStage, true, 200, 540);
        EXPECT_NEAR(reach.from, k.from, 1e-9);
        EXPECT_NEAR(reach.to, k.to, 1e-9);
    }
    // Moving across the axis changes nothing; a list across the screen axis reaches everywhere.
    EXPECT_NEAR(StageReach::of(Matrix::rotation(angle).then(Matrix::translation(0, 700)), true, 200, 540).to,
                (540 + 200 * s) / c, 1e-9);
    EXPECT_TRUE(std::isinf(StageReach::of(Matrix::rotation(M_PI / 2), true, 200, 540).to));
}
