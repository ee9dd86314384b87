/*
 * Checks how display objects place themselves and how the stage finds the one under a point. The
 * first tests build small scenes and compare bounds, converted points, scales and the parent chain
 * with values worked out by hand. The hit tests share hitScene(), which builds a fresh stage per
 * test, and a table of points with the name each one should hit. Positions compound from child to
 * parent to stage, so an expected number in stage coordinates carries the offsets of the
 * containers above the object.
 */
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"

#include "support/StageHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

using namespace halvane::runtime;

namespace {

// Rotations are given in radians. The cosine of this value is not exactly 0 in double arithmetic,
// so results that pass through it are compared with a tolerance.
constexpr double kQuarterTurn = std::numbers::pi / 2;

// Compares field by field within 1e-9, as exact equality would trip over the rounding a quarter
// turn leaves behind.
void expectRect(const Rectangle& actual, const Rectangle& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

// parent at (100, 50) holding a 40 × 20 quad turned a quarter at x = 10, and a sibling space moved
// by (20, 0) and scaled by 2.
struct RotatedScene {
    // Members are initialised in the order they are declared, so the stage has to come before the
    // parent, and the parent before the two objects added to it.
    std::shared_ptr<Stage> stage = halvane::test::makeStage(400, 400);
    std::shared_ptr<DisplayObjectContainer> parent = stage->addChild(std::make_shared<DisplayObjectContainer>());
    std::shared_ptr<Quad> rotated = parent->addChild(std::make_shared<Quad>(40, 20));
    std::shared_ptr<DisplayObjectContainer> sibling = parent->addChild(std::make_shared<DisplayObjectContainer>());

    RotatedScene() {
        parent->setPosition(100, 50);
        rotated->setX(10);
        // With y pointing down, a local point (x, y) now lands at (10 - y, x) in the parent: the
        // 40 × 20 quad covers x -10 to 10 and y 0 to 40 there.
        rotated->setRotation(kQuarterTurn);
        sibling->setX(20);
        sibling->setScale(2);
    }
};

}  // namespace

// The same quad is measured against several spaces. Its own space ignores its position and
// rotation, while the parent's applies both. A null target gives the same result as the stage.
TEST(DisplayObjectTest, BoundsOfRotatedChildInEachSpace) {
    RotatedScene scene;
    expectRect(scene.rotated->getBounds(scene.rotated.get()), {0, 0, 40, 20});
    expectRect(scene.rotated->getBounds(scene.parent.get()), {-10, 0, 20, 40});
    // The parent's offset is added to the bounds above: -10 + 100 = 90 and 0 + 50 = 50.
    expectRect(scene.rotated->getBounds(nullptr), {90, 50, 20, 40});
    expectRect(scene.rotated->getBounds(scene.stage.get()), {90, 50, 20, 40});
    // Going into a sibling means up to the shared parent and down through the inverse of the
    // sibling's transform: (-10 - 20) / 2 = -15, and the size halves from 20 × 40 to 10 × 20.
    expectRect(scene.rotated->getBounds(scene.sibling.get()), {-15, 0, 10, 20});
    // The container's own bounds hold the rotated child and the empty sibling's origin.
    expectRect(scene.parent->getBounds(nullptr), {90, 50, 30, 40});
    // The size is measured in the parent's space, so the quarter turn swaps the quad's 40 × 20.
    EXPECT_NEAR(scene.rotated->width(), 20, 1e-9);
    EXPECT_NEAR(scene.rotated->height(), 40, 1e-9);
}

// The transform applies pivot, scale, rotation and position in that order. For (5, 7): less the
// pivot is (-15, 7), scaled (-15, 21), turned (-21, -15), and moved by (110, 50) it is (89, 35).
// Another order would give other numbers, which the round trip alone would not reveal.
TEST(DisplayObjectTest, LocalAndGlobalPointsRoundTripThroughPivotScaleAndRotation) {
    RotatedScene scene;
    scene.rotated->setPivotX(20);
    scene.rotated->setScaleY(3);
    Point local{5, 7};
    Point global = scene.rotated->localToGlobal(local);
    Point back = scene.rotated->globalToLocal(global);
    EXPECT_NEAR(back.x, local.x, 1e-9);
    EXPECT_NEAR(back.y, local.y, 1e-9);
    // Pivot (20, 0) lands on the position; +x runs down after the quarter turn; +y (×3) runs left.
    Point pivot = scene.rotated->localToGlobal({20, 0});
    EXPECT_NEAR(pivot.x, 110, 1e-9);
    EXPECT_NEAR(pivot.y, 50, 1e-9);
    EXPECT_NEAR(global.x, 110 - 21, 1e-9);
    EXPECT_NEAR(global.y, 50 - 15, 1e-9);
}

// Setting a size changes the scale and leaves the quad's own geometry alone: 100 / 40 = 2.5 and 10
// / 20 = 0.5, while quadWidth() stays 40.
TEST(DisplayObjectTest, SettingWidthScales) {
    Quad quad(40, 20);
    quad.setWidth(100);
    quad.setHeight(10);
    EXPECT_DOUBLE_EQ(quad.scaleX(), 2.5);
    EXPECT_DOUBLE_EQ(quad.scaleY(), 0.5);
    EXPECT_DOUBLE_EQ(quad.width(), 100);
    EXPECT_DOUBLE_EQ(quad.quadWidth(), 40);
    // At scale 0 the measured width is 0, which gives no ratio to work from.
    quad.setScaleX(0);
    quad.setWidth(80);  // from scale 0 the size is measured again at scale 1
    EXPECT_DOUBLE_EQ(quad.scaleX(), 2);
}

// Two objects without a common ancestor have no path between their spaces, so the call throws
// instead of returning a matrix that means nothing.
TEST(DisplayObjectTest, MatrixToAnotherTreeIsRefused) {
    auto a = std::make_shared<Quad>(1, 1);
    auto b = std::make_shared<Quad>(1, 1);
    EXPECT_THROW(a->getTransformationMatrix(b.get()), std::invalid_argument);
}

// root() is the stage's direct child on the branch, not the stage itself. base() is the topmost
// ancestor and also works off the stage. After the removal the scene's own pointer keeps the
// parent alive, so the chain from the quad still ends there.
TEST(DisplayObjectTest, StageAndRootFollowTheParentChain) {
    RotatedScene scene;
    EXPECT_EQ(scene.rotated->stage(), scene.stage.get());
    EXPECT_EQ(scene.rotated->root(), scene.parent.get());
    scene.parent->removeFromParent();
    EXPECT_EQ(scene.rotated->stage(), nullptr);
    EXPECT_EQ(scene.rotated->base(), scene.parent.get());
}

TEST(DisplayObjectTest, ClassNameIsTheUnqualifiedClass) {
    EXPECT_EQ(Quad(1, 1).className(), "Quad");
    EXPECT_EQ(DisplayObjectContainer().className(), "DisplayObjectContainer");
}

namespace {

struct HitCase {
    Point point;
    const char* expected;  // name of the object hit; "" for the stage, nullptr for nothing
};

// Holds no state of its own: each case builds its scene anew, so no case can disturb another.
class HitTestTable : public testing::TestWithParam<HitCase> {};

// 200 × 200 stage:
//  "under" 30 × 30 at the origin with an invisible "hidden" over it;
//  "untouchable" 20 × 20 at (50, 0); an untouchable container at (50, 50) with "insideUntouchable";
//  "rotated" 40 × 20 at (100, 100) turned a quarter: covers x 80–100, y 100–140;
//  "scaled" 10 × 10 at (0, 150) scaled by 3: covers x 0–30, y 150–180;
//  a container at (150, 0) clipped to 20 × 20 holding "clipped", 50 × 50.
std::shared_ptr<Stage> hitScene() {
    auto stage = halvane::test::makeStage(200, 200);
    // Adds the object and hands it back as a DisplayObject so the caller can go on placing it.
    // Once hitScene() returns, the tree hanging from the stage is what keeps these objects alive.
    auto named = [&](std::shared_ptr<DisplayObject> o, const char* name, DisplayObjectContainer& into) {
        o->setName(name);
        into.addChild(o);
        return o;
    };
    named(std::make_shared<Quad>(30, 30), "under", *stage);
    // Added after "under", so it lies on top; were it visible, it would take the hit at (5, 5).
    named(std::make_shared<Quad>(20, 20), "hidden", *stage)->setVisible(false);
    named(std::make_shared<Quad>(20, 20), "untouchable", *stage)->setPosition(50, 0);
    stage->getChildByName("untouchable")->setTouchable(false);
    auto closed = stage->addChild(std::make_shared<DisplayObjectContainer>());
    closed->setPosition(50, 50);
    // The flag is set on the container alone. The quad inside keeps its default and is still out
    // of reach, since a closed container shuts off its whole branch.
    closed->setTouchable(false);
    named(std::make_shared<Quad>(20, 20), "insideUntouchable", *closed);
    auto rotated = named(std::make_shared<Quad>(40, 20), "rotated", *stage);
    rotated->setPosition(100, 100);
    rotated->setRotation(kQuarterTurn);
    auto scaled = named(std::make_shared<Quad>(10, 10), "scaled", *stage);
    scaled->setPosition(0, 150);
    scaled->setScale(3);
    auto clip = stage->addChild(std::make_shared<DisplayObjectContainer>());
    clip->setX(150);
    // The rectangle is in the container's own space, so on the stage it covers x 150 to 170. The
    // point (190, 40) is (40, 40) in the quad, inside its 50 × 50 but outside the clip.
    clip->setClipRect(Rectangle{0, 0, 20, 20});
    named(std::make_shared<Quad>(50, 50), "clipped", *clip);
    return stage;
}

}  // namespace

TEST_P(HitTestTable, FindsTheDeepestTouchableObject) {
    auto stage = hitScene();
    const auto& c = GetParam();
    DisplayObject* hit = stage->hitTest(c.point);
    // The null case has to be ruled out first, because the next branch reads the first character.
    if (!c.expected) {
        EXPECT_EQ(hit, nullptr);
    } else if (*c.expected == '\0') {
        EXPECT_EQ(hit, stage.get());
    } else {
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->name(), c.expected);
    }
}

// A turned or scaled object is hit by taking the point into its own space: (90, 130) is (30, 10)
// in "rotated", and (12, 162) is (4, 4) in "scaled".
INSTANTIATE_TEST_SUITE_P(Scene, HitTestTable,
                         testing::Values(HitCase{{5, 5}, "under"},              // the invisible one above is skipped
                                         HitCase{{55, 5}, ""},                  // untouchable: falls through
                                         HitCase{{55, 55}, ""},                 // inside an untouchable container
                                         HitCase{{90, 130}, "rotated"},         // in the turned area
                                         HitCase{{130, 105}, ""},               // where it lay before turning
                                         HitCase{{25, 175}, "scaled"},          // in the scaled area only
                                         HitCase{{12, 162}, "scaled"},
                                         HitCase{{160, 10}, "clipped"},
                                         HitCase{{190, 40}, ""},                // quad there, but clipped away
                                         HitCase{{250, 10}, nullptr},           // outside the stage
                                         HitCase{{-1, 5}, nullptr}),
                         [](const testing::TestParamInfo<HitCase>& info) {
                             // Test names may not hold a minus sign, so -1 becomes "Minus1" and
                             // the point (-1, 5) is named "AtMinus1x5". Fractions are cut off, so
                             // two points that differ only there would clash, and names must be
                             // unique.
                             auto coordinate = [](double v) { return (v < 0 ? "Minus" : "") + std::to_string(static_cast<int>(std::abs(v))); };
                             return "At" + coordinate(info.param.point.x) + "x" + coordinate(info.param.point.y);
                         });

// At this point "under" would be hit otherwise. Closing the stage shuts off its whole tree, and
// the stage does not stand in as the result either.
TEST(DisplayObjectTest, UntouchableStageTakesNoTouch) {
    auto stage = hitScene();
    stage->setTouchable(false);
    EXPECT_EQ(stage->hitTest({5, 5}), nullptr);
}

// A scale of 0 squeezes the quad to a line and leaves no inverse to take the point into its space.
// The hit goes to the stage behind it.
TEST(DisplayObjectTest, ScaledToNothingTakesNoTouch) {
    auto stage = halvane::test::makeStage(100, 100);
    auto quad = stage->addChild(std::make_shared<Quad>(50, 50));
    quad->setScaleX(0);
    EXPECT_EQ(stage->hitTest({0, 0}), stage.get());
}
