/*
 * Checks easing curves as plain functions from a time ratio between 0 and 1 to a progress ratio. A
 * table pins a selection of curves at three inner points, lookup by name covers the end points of
 * a longer list, and a symmetry test covers curves joined from two halves. The table is needed
 * beside the end-point test because a curve of the wrong shape can still run from 0 to 1.
 */
#include "runtime/animation/Transitions.h"

#include <gtest/gtest.h>

#include <string>

using namespace halvane::runtime;

namespace {

// One curve with its expected results at the ratios 0.25, 0.5 and 0.75; name only labels a
// failure.
struct Case {
    const char* name;
    Transition transition;
    double at25, at50, at75;
};

// The values can be worked out by hand: easeIn cubes the ratio, so 0.25 gives 0.015625, and
// easeOut is its mirror, 1 - 0.75 cubed = 0.578125. easeInOut squeezes easeIn into the first half,
// so 0.25 gives 0.5 cubed / 2 = 0.0625.
const Case CASES[] = {
    {"linear", Transitions::linear, 0.25, 0.5, 0.75},
    {"easeIn", Transitions::easeIn, 0.015625, 0.125, 0.421875},
    {"easeOut", Transitions::easeOut, 0.578125, 0.875, 0.984375},
    {"easeInOut", Transitions::easeInOut, 0.0625, 0.5, 0.9375},
    {"easeOutIn", Transitions::easeOutIn, 0.4375, 0.5, 0.5625},
    {"easeInCubic", Transitions::easeInCubic, 0.015625, 0.125, 0.421875},
    {"easeInOutCubic", Transitions::easeInOutCubic, 0.0625, 0.5, 0.9375},
    {"easeInQuad", Transitions::easeInQuad, 0.0625, 0.25, 0.5625},
    {"easeOutQuad", Transitions::easeOutQuad, 0.4375, 0.75, 0.9375},
    {"easeInOutQuad", Transitions::easeInOutQuad, 0.125, 0.5, 0.875},
    // Back curves dip below 0 (or overshoot 1) by the classic 1.70158 factor.
    {"easeInBack", Transitions::easeInBack, -0.0641365625, -0.0876975, 0.1825903125},
    {"easeOutBack", Transitions::easeOutBack, 0.8174096875, 1.0876975, 1.0641365625},
    {"easeOutBounce", Transitions::easeOutBounce, 0.47265625, 0.765625, 0.97265625},
    {"easeInBounce", Transitions::easeInBounce, 0.02734375, 0.234375, 0.52734375},
    {"easeOutElastic", Transitions::easeOutElastic, 0.9116116523516815, 1.015625, 1.00552427172802},
};

}  // namespace

TEST(TransitionsTest, ValuesAtQuarterPoints) {
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.transition(0.25), c.at25, 1e-9);
        EXPECT_NEAR(c.transition(0.5), c.at50, 1e-9);
        EXPECT_NEAR(c.transition(0.75), c.at75, 1e-9);
    }
}

TEST(TransitionsTest, EveryNamedCurveRunsFromZeroToOne) {
    const char* names[] = {"linear", "easeIn", "easeOut", "easeInOut", "easeOutIn", "easeInCubic", "easeOutCubic",
                           "easeInOutCubic", "easeOutInCubic", "easeInQuad", "easeOutQuad", "easeInOutQuad",
                           "easeInBack", "easeOutBack", "easeInOutBack", "easeOutInBack", "easeInElastic",
                           "easeOutElastic", "easeInOutElastic", "easeOutInElastic", "easeInBounce",
                           "easeOutBounce", "easeInOutBounce", "easeOutInBounce"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Transition transition = Transitions::byName(name);
        // An assert rather than an expect, because the pointer is called right after.
        ASSERT_NE(transition, nullptr);
        EXPECT_NEAR(transition(0.0), 0.0, 1e-12);
        EXPECT_NEAR(transition(1.0), 1.0, 1e-12);
    }
    // An unknown name gives null instead of a default curve, so callers have to check before they
    // call.
    EXPECT_EQ(Transitions::byName("easeSideways"), nullptr);
    EXPECT_EQ(Transitions::byName("easeInOut"), Transitions::easeInOut);
}

TEST(TransitionsTest, CombinedCurvesAreSymmetricAboutTheMiddle) {
    for (Transition transition : {Transitions::easeInOut, Transitions::easeOutIn, Transitions::easeInOutBack}) {
        for (double r : {0.1, 0.3, 0.45}) {
            // Point symmetry about the middle: easeInOut(0.1) is 0.004 and easeInOut(0.9) is
            // 0.996.
            EXPECT_NEAR(transition(r) + transition(1.0 - r), 1.0, 1e-12);
        }
    }
}
