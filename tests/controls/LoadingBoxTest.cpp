/*
 * Creates loading boxes on a test app's stage and checks their stacking, layout and disposal. A
 * box is put on the stage hidden by create(), becomes visible with show(), and its parts are
 * measured after the next frame. Disposing takes it off the stage, even when the stage was its
 * last owner.
 */
#include "controls/LoadingBox.h"

#include "app/Constants.h"
#include "controls/Frame.h"
#include "graphics/FTELabel.h"
#include "runtime/display/Quad.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

constexpr int SW = 480;
constexpr int SH = 800;

TEST(LoadingBoxTest, ShowsACentredBoxOverTheWholeScreen) {
    Constants::initSizeConstants(SW, SH);
    test::TestApp app(SW, SH);
    auto bottom = app.stage().addChild(std::make_shared<runtime::Quad>(10, 10));
    auto box = LoadingBox::create(app.stage());
    // The last child is drawn on top, so the box covers the quad that was there before it.
    EXPECT_EQ(app.stage().getChildAt(app.stage().numChildren() - 1), box.get());
    EXPECT_TRUE(box->isInitialized());
    EXPECT_FALSE(box->visible());

    box->show();
    app.nextFrame();
    const double D = Constants::DISTANCE_BETWEEN_CONTROLS;
    const auto& label = *box->label();
    EXPECT_EQ(label.getText(), "Loading...");
    EXPECT_EQ(label.x(), int(SW * 0.5 - label.width() * 0.5));
    EXPECT_EQ(label.y(), int(SH * 0.5 - label.height() * 0.5));
    // D pads the label on both sides, and the border is 1.2 times that padded box. Both steps
    // round down, so they are repeated here in the same order.
    const int w = int(D + label.width() + D);
    const int h = int(D + label.height() + D);
    const auto& border = *box->border();
    EXPECT_EQ(border.explicitWidth(), int(w * 1.2));
    EXPECT_EQ(border.explicitHeight(), int(h * 1.2));
    EXPECT_EQ(border.x(), int(SW * 0.5 - border.explicitWidth() * 0.5));
    EXPECT_EQ(border.y(), int(SH * 0.5 - border.explicitHeight() * 0.5));
    EXPECT_EQ(box->background()->x(), border.x());
    EXPECT_EQ(box->background()->quadWidth(), border.explicitWidth());
    EXPECT_EQ(box->cover()->quadWidth(), SW);
    EXPECT_DOUBLE_EQ(box->cover()->alpha(), 0.7);

    box->hide();
    EXPECT_FALSE(box->visible());
    box->show();
    EXPECT_TRUE(box->visible());

    box->dispose();
    EXPECT_EQ(box->parent(), nullptr);
    EXPECT_TRUE(box->isDisposed());
    EXPECT_EQ(app.stage().numChildren(), 1);
    Constants::reset();
}

TEST(LoadingBoxTest, DisposeWhenTheStageHoldsTheLastReference) {
    Constants::initSizeConstants(SW, SH);
    test::TestApp app(SW, SH);
    std::weak_ptr<LoadingBox> weak = LoadingBox::create(app.stage());
    ASSERT_FALSE(weak.expired());
    // The shared pointer from lock() dies at the end of this statement, leaving the stage as the
    // one owner. The raw pointer must not be used after dispose(), which ends with the box
    // destroyed.
    LoadingBox* box = weak.lock().get();
    box->dispose();  // only the stage owns it
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(app.stage().numChildren(), 0);
    Constants::reset();
}

}  // namespace
}  // namespace halvane
