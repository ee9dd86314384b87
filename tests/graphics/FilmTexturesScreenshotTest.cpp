// Draws the film textures on a 540 × 960 stage through the real renderer and writes the picture to
// build/<preset>/screenshots/film-textures-540x960.png for people to look at.

#include "controls/CornerBackButton.h"
#include "controls/VisualPhoto.h"
#include "graphics/ImageFixtures.h"
#include "runtime/animation/TimerScheduler.h"
#include "runtime/display/Image.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/render/Renderer.h"
#include "runtime/window/GraphicsContext.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

class FilmTexturesScreenshotTest : public test::ImageRepositoryFixture {
protected:
    // Textures are made on the context that exists when they are created, so it comes first.
    void SetUp() override {
        context = std::make_unique<runtime::GraphicsContext>(540, 960);
        renderer = std::make_unique<runtime::Renderer>(*context);
        start(540, 960);
    }
    void TearDown() override {
        ImageRepositoryFixture::TearDown();
        renderer.reset();
        context.reset();
    }

    std::unique_ptr<runtime::GraphicsContext> context;
    std::unique_ptr<runtime::Renderer> renderer;
};

TEST_F(FilmTexturesScreenshotTest, StripLargeNegativeNewPhotoPlateAndCornerBand) {
    auto& r = repository();
    r.buildNegativeBackgroundTexture();
    const auto& strip = *r.stripNegativeBackgroundTexture;
    const auto& large = *r.userViewNegativeBackgrounTexture;
    auto stage = std::make_shared<runtime::Stage>(540, 960);

    auto background = stage->addChild(std::make_shared<runtime::Quad>(540, 960));
    for (auto [corner, color] : {std::pair{0, 0xFFFFFFu}, {1, 0xCCCCCCu}, {2, 0xCCCCCCu}, {3, 0x999999u}}) {
        background->setVertexColor(corner, color);
    }

    // One strip of the main list: the shared negative shifted by a pitch, photos, the new-photo
    // square and a name plate, tilted like the strips.
    auto stripRow = stage->addChild(std::make_shared<runtime::DisplayObjectContainer>());
    stripRow->setPosition(0, 40);
    stripRow->setRotation(Constants::STRIP_ROTATION);
    auto negative = stripRow->addChild(std::make_shared<runtime::Image>(strip.texture));
    negative->setX(-strip.oneHoleAndDistanceWidth);
    const int side = Constants::STRIP_HEIGHT - 2 * strip.borderHeight;
    const int plateWidth = strip.borderHeight * 2;
    for (int i = 0; i < 4; ++i) {
        const double x = plateWidth + strip.distanceBetweenPhotos + i * (side + strip.distanceBetweenPhotos);
        auto photo = stripRow->addChild(std::make_shared<runtime::Image>(i == 1 ? r.stripNegativeNewPhotoIndicator : r.loadingTexture));
        photo->setPosition(x, 1 + strip.borderHeight);
        photo->readjustSize(side, side);
    }
    auto plate = stripRow->addChild(std::make_shared<runtime::Image>(r.getStripNegativeUserNameBackground(plateWidth, side, 0x000000)));
    plate->setPosition(strip.distanceBetweenPhotos / 2.0, 1 + strip.borderHeight);
    plate->setAlpha(0.6);

    // The photo-stream screen's large negative, holding a downloaded photo.
    auto largeNegative = stage->addChild(std::make_shared<runtime::Image>(large.texture));
    const double largeTop = 300;
    largeNegative->setY(largeTop);
    auto photo = stage->addChild(std::make_shared<VisualPhoto>(true));
    photo->setPosition(0, largeTop + 1 + large.borderHeight);
    photo->setExplicitSize(540, 540);
    photo->loadPhotoFromURL(host.image(306, 306, 0, 0x6C8EAD, "jpg"));
    ASSERT_TRUE(test::runUntil(tasks, [&] { return photo->image() != nullptr; }));

    runtime::TimerScheduler timers;
    stage->addChild(std::make_shared<CornerBackButton>(timers));

    renderer->setBackgroundColor(0x000000);
    renderer->setStageDrawer([&](runtime::RenderSupport& support) { stage->render(support); });
    const auto folder = std::filesystem::path(HALVANE_ASSETS_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const auto file = folder / "film-textures-540x960.png";
    ASSERT_TRUE(renderer->renderToPNG(file));

    // Through a hole of the large negative the pale background shows; its border is near black.
    runtime::Bitmap frame = renderer->renderToBitmap();
    const int holeX = large.holesWidth / 2;
    const int holeY = int(largeTop) + 1 + large.holeDistanceFromBorder + large.holesHeight / 2;
    EXPECT_GT(frame.getPixel(holeX, holeY) & 0xFF, 0x90u);
    EXPECT_LT(frame.getPixel(large.holesWidth + large.distanceBetweenHoles / 2, holeY) & 0xFF, 0x30u);
    // The downloaded photo fills its square.
    EXPECT_NEAR(int((frame.getPixel(270, int(largeTop) + 1 + large.borderHeight + 270) >> 16) & 0xFF), 0x6C, 6);
    photo->removeFromParent(true);
}

}  // namespace
}  // namespace halvane
