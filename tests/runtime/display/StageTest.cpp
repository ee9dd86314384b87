/*
 * Checks what the stage does for its whole tree: handing out key events, drawing, and announcing a
 * new size, along with the colours and sizes of the quads and images it draws. Drawing is observed
 * through a recording render support, which lists the calls in the order they were made with
 * bounds already in stage coordinates. The tests build a tree, render it and then read that list,
 * so both the order and the number of calls matter.
 */
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Image.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/textures/Texture.h"

#include "support/RecordingRenderSupport.h"
#include "support/StageHarness.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace halvane::runtime;
using halvane::test::RecordingRenderSupport;
using Kind = RecordingRenderSupport::Kind;

// dispatchKeyEvent() returns true unless some listener prevented the default. The object off the
// stage would prevent it, so the first true result also shows that it was not reached.
TEST(StageTest, KeysReachEveryListenerOnTheStageAndReportPreventDefault) {
    auto stage = halvane::test::makeStage();
    auto branch = stage->addChild(std::make_shared<DisplayObjectContainer>());
    auto deep = branch->addChild(std::make_shared<Quad>(1, 1));
    auto offStage = std::make_shared<Quad>(1, 1);
    std::vector<std::string> heard;
    // The name and flag are captured by value because the listener outlives this call; the list is
    // captured by reference so that all listeners write to the same one.
    auto listen = [&](DisplayObject& object, std::string name, bool prevent) {
        return object.addEventListener<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [&heard, name, prevent](KeyboardEvent& e) {
            heard.push_back(name + " " + std::to_string(e.keyCode()));
            if (prevent) e.preventDefault();
        });
    };
    auto onStage = listen(*stage, "stage", false);
    auto onDeep = listen(*deep, "deep", false);
    auto onOff = listen(*offStage, "off", true);

    EXPECT_TRUE(stage->dispatchKeyEvent(KeyboardEvent::KEY_DOWN, KeyboardEvent::BACK));
    EXPECT_EQ(heard, (std::vector<std::string>{"stage 16777238", "deep 16777238"}));

    // Registered last but heard between the other two: the order follows the tree from parent to
    // child, not the order of registration.
    auto onBranch = listen(*branch, "branch", true);
    heard.clear();
    EXPECT_FALSE(stage->dispatchKeyEvent(KeyboardEvent::KEY_DOWN, 65));
    // Every listener hears it, also after the one that cancelled the default.
    EXPECT_EQ(heard, (std::vector<std::string>{"stage 65", "branch 65", "deep 65"}));
    // Nobody listens for this type, so nothing prevents the default.
    EXPECT_TRUE(stage->dispatchKeyEvent(KeyboardEvent::KEY_UP, 65));
}

// Four calls are expected: the clip is pushed, one quad and one image are drawn, and the clip is
// popped. The invisible quad and the one with alpha 0 leave no call at all.
TEST(StageTest, RenderDrawsVisibleObjectsInOrderWithInheritedAlphaAndClip) {
    auto stage = halvane::test::makeStage(100, 100);
    auto panel = stage->addChild(std::make_shared<DisplayObjectContainer>());
    panel->setPosition(10, 20);
    panel->setAlpha(0.5);
    panel->setClipRect(Rectangle{0, 0, 50, 50});
    auto back = panel->addChild(std::make_shared<Quad>(30, 30, 0xFF0000));
    back->setAlpha(0.5);
    auto hidden = panel->addChild(std::make_shared<Quad>(30, 30));
    hidden->setVisible(false);
    auto clear = panel->addChild(std::make_shared<Quad>(30, 30));
    clear->setAlpha(0);
    auto texture = Texture::fromBitmap(Bitmap(8, 4));
    auto image = panel->addChild(std::make_shared<Image>(texture));
    image->setX(5);
    image->setSmoothing(false);
    image->setColor(0x808080);

    RecordingRenderSupport support;
    stage->render(support);
    const auto& calls = support.calls();
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, Kind::PushClip);
    // The clip is set in the panel's space and shifted by the panel's position of (10, 20).
    EXPECT_EQ(calls[0].stageBounds, (Rectangle{10, 20, 50, 50}));
    EXPECT_EQ(calls[1].kind, Kind::Quad);
    EXPECT_EQ(calls[1].stageBounds, (Rectangle{10, 20, 30, 30}));
    // Alpha multiplies down the tree: 0.5 of the panel times 0.5 of the quad.
    EXPECT_DOUBLE_EQ(calls[1].alpha, 0.25);
    EXPECT_EQ(calls[1].colors[3], 0xFF0000u);
    EXPECT_EQ(calls[2].kind, Kind::Image);
    EXPECT_EQ(calls[2].texture, texture.get());
    // The panel's x of 10 plus the image's 5 gives 15; the size is that of the 8 × 4 bitmap.
    EXPECT_EQ(calls[2].stageBounds, (Rectangle{15, 20, 8, 4}));
    EXPECT_FALSE(calls[2].smoothing);
    EXPECT_EQ(calls[2].colors[0], 0x808080u);
    EXPECT_EQ(calls[3].kind, Kind::PopClip);

    // Without a texture, or with a disposed one, an image draws nothing.
    support.nextFrame();
    texture->dispose();
    stage->render(support);
    // The first frame drew a quad and an image. Now the quad alone counts: the image still refers
    // to the disposed texture and is skipped, and the clip calls are not draws.
    EXPECT_EQ(support.drawCount(), 1u);
}

// The glow is recorded ahead of the object it surrounds, with bounds grown by the blur on each
// side: 20 - 6 = 14 and 10 + 2 × 6 = 22 across, 20 - 4 = 16 and 10 + 2 × 4 = 18 down.
TEST(StageTest, GlowWrapsTheFilteredObject) {
    auto stage = halvane::test::makeStage(100, 100);
    auto quad = stage->addChild(std::make_shared<Quad>(10, 10));
    quad->setPosition(20, 20);
    quad->setFilter(GlowFilter{0xFFFFFF, 1.0, 4, 4, 2});
    // filter() gives access to the object's own filter, so the change shows at the next render
    // without another setFilter().
    quad->filter()->blurX = 6;  // animated in place
    RecordingRenderSupport support;
    stage->render(support);
    ASSERT_EQ(support.calls().size(), 2u);
    EXPECT_EQ(support.calls()[0].kind, Kind::Glow);
    EXPECT_EQ(support.calls()[0].filter.blurX, 6);
    EXPECT_EQ(support.calls()[0].stageBounds, (Rectangle{14, 16, 22, 18}));
    EXPECT_EQ(support.calls()[1].kind, Kind::Quad);
}

// One colour fills all four corners, a corner can then differ, and setColor() overwrites them all
// again. Valid indexes are 0 to 3; reading and writing outside them both throw.
TEST(StageTest, QuadCornerColors) {
    Quad quad(10, 10, 0x112233);
    EXPECT_EQ(quad.vertexColors(), (CornerColors{0x112233, 0x112233, 0x112233, 0x112233}));
    quad.setVertexColor(2, 0xABCDEF);
    EXPECT_EQ(quad.vertexColor(2), 0xABCDEFu);
    EXPECT_EQ(quad.vertexColor(3), 0x112233u);
    quad.setColor(0x000001);
    EXPECT_EQ(quad.vertexColors(), (CornerColors{1, 1, 1, 1}));
    EXPECT_THROW(quad.setVertexColor(4, 0), std::out_of_range);
    EXPECT_THROW(quad.vertexColor(-1), std::out_of_range);
}

// The size is taken from the texture at construction. A new texture is fitted into the old size, 8
// wide, until readjustSize() takes over the new one's 20 × 10.
TEST(StageTest, ImageKeepsItsSizeUntilReadjusted) {
    Image image(Texture::fromBitmap(Bitmap(8, 4)));
    EXPECT_EQ(image.width(), 8);
    image.setTexture(Texture::fromBitmap(Bitmap(20, 10)));
    EXPECT_EQ(image.width(), 8);
    image.readjustSize();
    EXPECT_EQ(image.width(), 20);
    EXPECT_EQ(image.height(), 10);
}

// Setting the size the stage already has announces nothing, so two calls give one event. The point
// (150, 50) lay outside the old width of 100 and is now on the stage.
TEST(StageTest, ResizeIsAnnouncedOnChange) {
    auto stage = halvane::test::makeStage(100, 200);
    int resizes = 0;
    auto onResize = stage->addEventListener(Event::RESIZE, [&] { ++resizes; });
    stage->setStageSize(100, 200);
    stage->setStageSize(200, 100);
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(stage->stageWidth(), 200);
    EXPECT_EQ(stage->hitTest({150, 50}), stage.get());
}
