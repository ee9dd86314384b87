#include "runtime/render/CountingRenderSupport.h"
#include "runtime/render/Renderer.h"
#include "runtime/render/VideoPlaneLayer.h"
#include "runtime/textures/Texture.h"
#include "runtime/window/GraphicsContext.h"
#include "support/TestPaths.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace halvane::runtime;

namespace {

constexpr CornerColors kWhite{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
constexpr CornerColors kRed{0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};

CornerColors solid(std::uint32_t rgb) { return {rgb, rgb, rgb, rgb}; }

// Each case on the software renderer and on the GL renderer of the offscreen driver, which headless
// runs of the app draw with.
class RendererTest : public ::testing::TestWithParam<GraphicsContext::Backend> {
protected:
    void SetUp() override {
        // The context may come up with another backend than the one asked for; the test is then
        // skipped, so it does not pass under the wrong name.
        if (context.backend() != GetParam()) GTEST_SKIP() << "no GL renderer on the offscreen driver here";
    }

    // Declared before the renderer, which is built on it, so it is also destroyed after it.
    GraphicsContext context{64, 64, GetParam()};
    Renderer renderer{context};

    // The callback stays installed after the call, so whatever it captures by reference has to
    // live until the last render that uses it.
    Bitmap draw(std::function<void(RenderSupport&)> content) {
        renderer.setStageDrawer(std::move(content));
        return renderer.renderToBitmap();
    }
};

// Red where the pixel lies inside expected, black elsewhere, on a few probes along the edges.
void expectRedInside(const Bitmap& picture, const SDL_Rect& expected) {
    // The loops go one pixel beyond each side, so a quad that is too large fails as surely as one
    // that is too small.
    for (int y = expected.y - 1; y <= expected.y + expected.h; ++y) {
        for (int x = expected.x - 1; x <= expected.x + expected.w; ++x) {
            bool inside = x >= expected.x && y >= expected.y && x < expected.x + expected.w && y < expected.y + expected.h;
            ASSERT_EQ(picture.getPixel(x, y), inside ? 0xFFFF0000u : 0xFF000000u) << "at " << x << "," << y;
        }
    }
}

}  // namespace

TEST_P(RendererTest, QuadCoversExactlyItsPixels) {
    Bitmap picture = draw([](RenderSupport& s) { s.drawQuad(Matrix::translation(10, 12), 20, 8, kRed, 1); });
    ASSERT_EQ(picture.width(), 64);
    expectRedInside(picture, {10, 12, 20, 8});
}

TEST_P(RendererTest, QuadCornersAlphaAndRotation) {
    Bitmap picture = draw([](RenderSupport& s) {
        s.drawQuad(Matrix::translation(0, 0), 32, 32, {0xFFFFFF, 0xCCCCCC, 0xCCCCCC, 0x999999}, 1);
        s.drawQuad(Matrix::translation(40, 0), 10, 10, kWhite, 0.5);
        // A quad turned by a quarter turn about its origin lands to the left of it.
        s.drawQuad(Matrix::rotation(M_PI / 2).then(Matrix::translation(60, 40)), 10, 4, kRed, 1);
    });
    // Colours are those of the pixel centres between the corners.
    auto expected = [](double x, double y) {
        // The middle corners lie halfway between the other two, so the blend falls evenly, by 51
        // for each of u and v: about 253 at (0, 0) and 155 at (31, 31).
        double u = (x + 0.5) / 32, v = (y + 0.5) / 32;
        return (1 - u) * (1 - v) * 0xFF + (u + v - 2 * u * v) * 0xCC + u * v * 0x99;
    };
    for (auto [x, y] : {std::pair{0, 0}, {31, 31}, {16, 8}, {31, 0}})
        EXPECT_NEAR(double(picture.getPixel(x, y) & 0xFF), expected(x, y), 2) << x << "," << y;
    EXPECT_NEAR(double((picture.getPixel(45, 5) >> 8) & 0xFF), 128, 2);
    EXPECT_EQ(picture.getPixel(58, 45), 0xFFFF0000u);
    EXPECT_EQ(picture.getPixel(62, 45), 0xFF000000u);
}

TEST_P(RendererTest, ImagesCopyEachTexelOnceAtOneToOne) {
    Bitmap strip(7, 3);
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 3; ++y) strip.setPixel(x, y, 0xFF000000u | std::uint32_t(x * 30 + 10) << 16 | std::uint32_t(y * 60));
    auto texture = Texture::fromBitmap(strip);
    // A view of three texels in the strip's middle row, columns 2 to 4. If neighbouring texels
    // leaked in, the pixels around its copy would not stay black.
    auto middle = Texture::fromTexture(texture, {2, 1, 3, 1});
    Bitmap picture = draw([&](RenderSupport& s) {
        s.drawImage(Matrix::translation(5, 5), 7, 3, *texture, kWhite, 1, false);
        s.drawImage(Matrix::translation(5, 20), 3, 1, *middle, kWhite, 1, false);
    });
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 3; ++y) EXPECT_EQ(picture.getPixel(5 + x, 5 + y), strip.getPixel(x, y)) << x << "," << y;
    EXPECT_EQ(picture.getPixel(12, 5), 0xFF000000u);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(picture.getPixel(5 + x, 20), strip.getPixel(2 + x, 1)) << x;
    EXPECT_EQ(picture.getPixel(8, 20), 0xFF000000u);
    EXPECT_EQ(picture.getPixel(5, 21), 0xFF000000u);
}

// A quarter turn must turn the texture too, not only the rectangle it covers.
TEST_P(RendererTest, QuarterTurnedImageShowsItsTextureTurned) {
    Bitmap halves(8, 4);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y) halves.setPixel(x, y, x < 4 ? 0xFFFF0000u : 0xFF0000FFu);
    auto texture = Texture::fromBitmap(halves);
    for (double turn : {M_PI / 2, -M_PI / 2}) {
        SCOPED_TRACE(turn);
        Bitmap picture = draw([&](RenderSupport& s) {
            s.drawImage(Matrix::rotation(turn).then(Matrix::translation(30, 30)), 8, 4, *texture, kWhite, 1, false);
        });
        // +90°: texel (x, y) lands at (30 - y, 30 + x), the red half above the blue one; -90°: below.
        const bool redAbove = turn > 0;
        // At +90° the red texels fill rows 30 to 33 and the blue ones 34 to 37, in columns 26 to
        // 29. At -90° blue fills rows 22 to 25 and red 26 to 29, in columns 30 to 33. The probes
        // lie inside these ranges.
        const int above = redAbove ? 32 : 24, below = redAbove ? 36 : 28;
        const int column = redAbove ? 28 : 31;
        EXPECT_EQ(picture.getPixel(column, above), redAbove ? 0xFFFF0000u : 0xFF0000FFu);
        EXPECT_EQ(picture.getPixel(column, below), redAbove ? 0xFF0000FFu : 0xFFFF0000u);
    }
}

TEST_P(RendererTest, ClipsIntersectAndEmptyClipDrawsNothing) {
    Bitmap nested = draw([](RenderSupport& s) {
        s.pushClipRect({8, 8, 30, 30});
        // The clips overlap where x runs from 20 to 38 and y from 8 to 14, which is the 18 × 6
        // rectangle expected below.
        s.pushClipRect({20, 4, 30, 10});
        s.drawQuad({}, 64, 64, kRed, 1);
        s.popClipRect();
        s.popClipRect();
    });
    expectRedInside(nested, {20, 8, 18, 6});

    Bitmap empty = draw([](RenderSupport& s) {
        s.pushClipRect({8, 8, 10, 10});
        // Shares no pixel with the outer clip. The empty intersection must block drawing and not
        // be taken for having no clip.
        s.pushClipRect({30, 30, 10, 10});
        s.drawQuad({}, 64, 64, kRed, 1);
        s.popClipRect();
        s.drawQuad(Matrix::translation(8, 8), 2, 2, kRed, 1);  // the outer clip holds again
        s.popClipRect();
    });
    expectRedInside(empty, {8, 8, 2, 2});
}

TEST_P(RendererTest, BatchesConsecutiveTrianglesOfOneTexture) {
    auto atlas = Texture::fromBitmap(Bitmap(8, 8, 0xFFFFFFFF));
    auto left = Texture::fromTexture(atlas, {0, 0, 4, 8});
    auto other = Texture::fromBitmap(Bitmap(8, 8, 0xFFFFFFFF));
    draw([&](RenderSupport& s) {
        s.drawImage({}, 4, 4, *atlas, kWhite, 1, true);
        s.drawImage({}, 4, 4, *left, kWhite, 1, true);  // same root: same batch
        s.drawImage({}, 4, 4, *other, kWhite, 1, true);
        s.drawQuad({}, 4, 4, kRed, 1);
        s.drawQuad({}, 4, 4, kRed, 1);
        s.pushClipRect({0, 0, 8, 8});
        s.drawQuad({}, 4, 4, kRed, 1);
        s.popClipRect();
    });
    const RenderStats& stats = renderer.lastFrameStats();
    EXPECT_EQ(stats.quads, 6u);
    EXPECT_EQ(stats.triangles, 12u);
    // Atlas and its part make one batch, the other texture a second, the two plain quads a third.
    // The last quad looks the same as those but starts a fourth, because the clip changed in
    // between.
    EXPECT_EQ(stats.batches, 4u);
}

TEST_P(RendererTest, GlowSurroundsContentInItsColour) {
    GlowFilter glow{.color = 0x00FF00, .alpha = 1, .blurX = 8, .blurY = 8, .strength = 2};
    Bitmap picture = draw([&](RenderSupport& s) {
        s.drawQuad(Matrix::translation(40, 0), 4, 4, kRed, 1);
        s.drawWithGlow(glow, {24, 24, 16, 16}, [&] { s.drawQuad(Matrix::translation(24, 24), 16, 16, kWhite, 1); });
        s.drawQuad(Matrix::translation(30, 30), 2, 2, kRed, 1);  // drawn after the layer, on top
    });
    EXPECT_EQ(picture.getPixel(26, 26), 0xFFFFFFFFu);
    EXPECT_EQ(picture.getPixel(31, 31), 0xFFFF0000u);
    // Two pixels left of the white square, where only the glow reaches: green must be clearly
    // present, and red and blue must be zero.
    std::uint32_t halo = picture.getPixel(22, 32);
    EXPECT_GT((halo >> 8) & 0xFF, 60u);
    EXPECT_EQ(halo & 0xFF0000, 0u);
    EXPECT_EQ(picture.getPixel(4, 4), 0xFF000000u);
    EXPECT_EQ(picture.getPixel(41, 1), 0xFFFF0000u);  // drawing before the layer is kept
    EXPECT_EQ(renderer.lastFrameStats().glows, 1u);
}

TEST_P(RendererTest, StoppedRendererDrawsOverlayButNotTheStage) {
    renderer.setBackgroundColor(0x0000FF);
    renderer.setStageDrawer([](RenderSupport& s) { s.drawQuad({}, 64, 64, kRed, 1); });
    auto pause = renderer.overlay().add(Bitmap(4, 4, 0xFF00FF00));
    pause->x = 10;
    pause->y = 10;

    EXPECT_EQ(renderer.renderToBitmap().getPixel(0, 0), 0xFFFF0000u);
    renderer.stop();
    Bitmap stopped = renderer.renderToBitmap();
    EXPECT_EQ(stopped.getPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(stopped.getPixel(11, 11), 0xFF00FF00u);
    // A stopped renderer must not draw a regular frame at all, so the counter has to stand still
    // across renderFrame.
    std::uint64_t drawn = renderer.gpuFramesDrawn();
    renderer.renderFrame();
    EXPECT_EQ(renderer.gpuFramesDrawn(), drawn);

    // The still picture of the stage is drawn even while stopped, without the overlay.
    Bitmap still = renderer.renderStageToBitmap();
    EXPECT_EQ(still.getPixel(11, 11), 0xFFFF0000u);

    renderer.start();
    // Running again but with the stage hidden, the picture falls back to the background colour.
    renderer.setGpuLayerVisible(false);
    EXPECT_EQ(renderer.renderToBitmap().getPixel(0, 0), 0xFF0000FFu);
}

TEST_P(RendererTest, OverlayStacksAndTurnsAboutItsPivot) {
    NativeOverlay& overlay = renderer.overlay();
    auto bottom = overlay.add(Bitmap(20, 20, 0xFFFF0000));
    auto top = overlay.add(Bitmap(10, 2, 0xFF00FF00));
    top->x = 10;
    top->y = 10;
    // The pivot is the middle of the 10 × 2 bar and is placed at (10, 10). After a quarter turn
    // the bar covers x from 9 to 11 and y from 5 to 15, so (10, 7) is green, while (14, 10), which
    // the unturned bar would cover, shows the red below.
    top->pivot = {5, 1};
    top->rotation = M_PI / 2;
    Bitmap picture = renderer.renderToBitmap();
    EXPECT_EQ(picture.getPixel(10, 7), 0xFF00FF00u);
    EXPECT_EQ(picture.getPixel(14, 10), 0xFFFF0000u);

    overlay.addAt(top, 0);  // moves it below
    EXPECT_EQ(renderer.renderToBitmap().getPixel(10, 7), 0xFFFF0000u);

    // Changes a picture already in the overlay: the next render must show the new pixels and not a
    // texture kept from the old ones.
    bottom->setBitmap(Bitmap(20, 20, 0xFF0000FF));
    EXPECT_EQ(renderer.renderToBitmap().getPixel(1, 1), 0xFF0000FFu);
    overlay.remove(bottom);
    EXPECT_EQ(renderer.renderToBitmap().getPixel(1, 1), 0xFF000000u);
}

struct SolidVideo : VideoPlaneLayer {
    void drawVideo(SDL_Renderer* r) override {
        SDL_SetRenderDrawColor(r, 0, 255, 255, 255);
        SDL_Rect rect{0, 0, 8, 8};
        SDL_RenderFillRect(r, &rect);
    }
};

TEST_P(RendererTest, VideoPlaneLiesBelowTheStage) {
    SolidVideo video;
    // The renderer uses this address when it draws, and video is a local, so no render may follow
    // once the test body ends.
    renderer.setVideoPlane(&video);
    Bitmap picture = draw([](RenderSupport& s) { s.drawQuad(Matrix::translation(4, 4), 8, 8, kRed, 1); });
    // The video fills the 8 × 8 corner and the stage quad starts at (4, 4): the first probe meets
    // the video alone, the second lies where both overlap.
    EXPECT_EQ(picture.getPixel(1, 1), 0xFF00FFFFu);
    EXPECT_EQ(picture.getPixel(5, 5), 0xFFFF0000u);
}

TEST_P(RendererTest, WritesPNG) {
    halvane::test::TempDir dir;
    renderer.setStageDrawer([](RenderSupport& s) { s.drawQuad({}, 64, 64, solid(0x336699), 1); });
    ASSERT_TRUE(renderer.renderToPNG(dir / "frame.png"));
    Bitmap loaded = Bitmap::loadPNG(dir / "frame.png");
    ASSERT_EQ(loaded.width(), 64);
    EXPECT_EQ(loaded.getPixel(63, 63), 0xFF336699u);
    // The folder does not exist, and writing must report failure instead of creating it.
    EXPECT_FALSE(renderer.renderToPNG(dir / "missing" / "frame.png"));
}

INSTANTIATE_TEST_SUITE_P(Backends, RendererTest,
                         ::testing::Values(GraphicsContext::Backend::Software, GraphicsContext::Backend::Gpu),
                         [](const auto& info) { return info.param == GraphicsContext::Backend::Gpu ? "Gpu" : "Software"; });

// The offscreen driver is the picture's alone: the environment's choice for windows holds before
// and after, and the video subsystem closes with the last such picture.
TEST(OffscreenGpuContext, LeavesTheVideoDriverAsItWas) {
    const char* before = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string expected = before ? before : "";
    {
        GraphicsContext first(32, 32, GraphicsContext::Backend::Gpu);
        if (first.backend() != GraphicsContext::Backend::Gpu) GTEST_SKIP() << "no GL renderer on the offscreen driver here";
        // Made while the first context is still open, so the two share the video subsystem, which
        // has to stay up until both are gone.
        GraphicsContext second(16, 16, GraphicsContext::Backend::Gpu);
        EXPECT_EQ(second.backend(), GraphicsContext::Backend::Gpu);
        EXPECT_TRUE(first.isHeadless());
        EXPECT_EQ(first.width(), 32);
        const char* during = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        EXPECT_EQ(std::string(during ? during : ""), expected);
    }
    // Checked after the inner scope, when both contexts have been destroyed.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    const char* after = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    EXPECT_EQ(std::string(after ? after : ""), expected);
}

TEST(CountingRenderSupportTest, CountsAsTheRendererBatches) {
    auto a = Texture::fromBitmap(Bitmap(4, 4));
    auto b = Texture::fromBitmap(Bitmap(4, 4));
    CountingRenderSupport sink;
    sink.beginFrame();
    sink.drawImage({}, 1, 1, *a, kWhite, 1, true);
    sink.drawImage({}, 1, 1, *Texture::fromTexture(a, {0, 0, 2, 2}), kWhite, 1, true);
    sink.drawImage({}, 1, 1, *b, kWhite, 1, true);
    sink.pushClipRect({});
    sink.drawQuad({}, 1, 1, kRed, 1);
    sink.popClipRect();
    int glowed = 0;
    sink.drawWithGlow({}, {}, [&] { ++glowed; });
    sink.endFrame();
    // Three images and one quad make four, and the glow adds one quad and one batch of its own,
    // although its content draws nothing. The batches are a with its part, b, the clipped quad and
    // the glow.
    EXPECT_EQ(sink.stats().quads, 5u);
    EXPECT_EQ(sink.stats().batches, 4u);
    EXPECT_EQ(sink.stats().glows, 1u);
    EXPECT_EQ(glowed, 1);
    EXPECT_EQ(sink.frameId(), 1u);
}

TEST(LargeFrameTest, HugeQuadsDrawWhole) {
    // Large triangles overflow the software rasterizer's arithmetic unless split.
    GraphicsContext context(1600, 1600);
    Renderer renderer(context);
    Bitmap stripes(2, 1600);
    stripes.fillRect({0, 0, 2, 800}, 0xFFFF0000);
    stripes.fillRect({0, 800, 2, 800}, 0xFF0000FF);
    auto texture = Texture::fromBitmap(stripes);
    renderer.setStageDrawer([&](RenderSupport& s) {
        // The texture is stretched sideways only; its 1600 rows map one to one, so the change from
        // red to blue must fall exactly between rows 799 and 800.
        s.drawImage({}, 1600, 1600, *texture, kWhite, 1, false);
        // Slightly turned, the top edge drops from y = 1500 at the left to about 1516 at the
        // right, so (1599, 1499) stays blue. The dark corner is at the lower right, so at (10,
        // 1560) the green is still almost full.
        s.drawQuad(Matrix::rotation(0.01).then(Matrix::translation(0, 1500)), 1600, 100,
                   {0x00FF00, 0x00FF00, 0x00FF00, 0x008000}, 1);
    });
    Bitmap picture = renderer.renderToBitmap();
    EXPECT_EQ(picture.getPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(picture.getPixel(1000, 799), 0xFFFF0000u);
    EXPECT_EQ(picture.getPixel(1000, 800), 0xFF0000FFu);
    EXPECT_EQ(picture.getPixel(1599, 1499), 0xFF0000FFu);
    EXPECT_EQ(picture.getPixel(10, 1560) & 0xFF00FF, 0u);
    EXPECT_GT((picture.getPixel(10, 1560) >> 8) & 0xFF, 0xF0u);
}
