/*
 * Lays frames out at scaled screen sizes and checks the rectangles of their four edge quads. The
 * size constants are set before a frame is built, because its thickness is scaled from them, and
 * the edges are read after validate().
 */
#include "controls/Frame.h"

#include "app/Constants.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"

#include "support/StageHarness.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

class FrameTest : public testing::Test {
protected:
    // The size constants are shared by the whole program, so they are put back for the tests that
    // follow.
    void TearDown() override { Constants::reset(); }

    std::vector<runtime::Rectangle> edgesOf(Frame& frame) {
        std::vector<runtime::Rectangle> edges;
        for (auto& child : frame.children()) {
            auto* quad = dynamic_cast<runtime::Quad*>(child.get());
            EXPECT_NE(quad, nullptr);
            EXPECT_EQ(quad->color(), frame.color());
            edges.push_back(quad->getBounds(&frame));
        }
        return edges;
    }
};

}  // namespace

TEST_F(FrameTest, FourEdgesOfTheScaledThickness) {
    Constants::initSizeConstants(800, 1600);  // twice the reference height
    auto stage = test::makeStage(800, 1600);
    auto frame = stage->addChild(std::make_shared<Frame>(3, 0x336699));
    EXPECT_EQ(frame->thickness(), 6);
    frame->setExplicitSize(100, 40);
    frame->validate();
    // The order is top, bottom, left, right. The thickness is 3 * 2 = 6, so the bottom edge starts
    // at 40 - 6 = 34 and the right one at 100 - 6 = 94.
    EXPECT_EQ(edgesOf(*frame), (std::vector<runtime::Rectangle>{
                                   {0, 0, 100, 6}, {0, 34, 100, 6}, {0, 0, 6, 40}, {94, 0, 6, 40}}));

    // A new size replaces the edges rather than adding to them.
    frame->setExplicitSize(50, 50);
    frame->validate();
    EXPECT_EQ(frame->numChildren(), 4);
    EXPECT_EQ(edgesOf(*frame)[3], (runtime::Rectangle{44, 0, 6, 50}));
}

TEST_F(FrameTest, ThinFrameOnSmallScreenIsStillOneUnitThick) {
    Constants::initSizeConstants(240, 400);  // thickness 1 scales to 0.5
    auto stage = test::makeStage(240, 400);
    auto frame = stage->addChild(std::make_shared<Frame>(1, 0xFFFFFF));
    // The scaled 0.5 is raised to 1, so the bottom edge starts at 10 - 1 = 9.
    EXPECT_EQ(frame->thickness(), 1);
    frame->setExplicitSize(20, 10);
    frame->validate();
    EXPECT_EQ(edgesOf(*frame)[1], (runtime::Rectangle{0, 9, 20, 1}));
}
