/*
 * Checks textures with and without a live GraphicsContext: their size and byte count, regions
 * nested within a root, updates in place, blending, and what remains once the context is gone. The
 * drawing tests install a stage drawer on a Renderer, render to a bitmap and read single pixels
 * back. The context must be created before the texture, since a texture made without one has no
 * SDL texture.
 */
#include "runtime/render/Renderer.h"
#include "runtime/textures/Texture.h"
#include "runtime/window/GraphicsContext.h"

#include <gtest/gtest.h>

using namespace halvane::runtime;

namespace {

// One tint per corner; white leaves the texture's own colours as they are, so pixels can be
// compared exactly.
constexpr CornerColors kWhite{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

// A bitmap in four quadrants: red, green / blue, white.
Bitmap quadrants(int size) {
    // The size should be even, as h rounds down: 8 gives four 4x4 quadrants that cover the bitmap.
    Bitmap bitmap(size, size);
    int h = size / 2;
    bitmap.fillRect({0, 0, double(h), double(h)}, 0xFFFF0000);
    bitmap.fillRect({double(h), 0, double(h), double(h)}, 0xFF00FF00);
    bitmap.fillRect({0, double(h), double(h), double(h)}, 0xFF0000FF);
    bitmap.fillRect({double(h), double(h), double(h), double(h)}, 0xFFFFFFFF);
    return bitmap;
}

}  // namespace

TEST(TextureTest, WithoutRendererKeepsSizeOnly) {
    // A context left current by another test would give the texture a GPU side and defeat the null
    // check below.
    ASSERT_EQ(GraphicsContext::current(), nullptr);
    auto texture = Texture::fromBitmap(Bitmap(30, 20));
    EXPECT_EQ(texture->width(), 30);
    EXPECT_EQ(texture->height(), 20);
    EXPECT_EQ(texture->bytes(), 30u * 20u * 4u);
    EXPECT_EQ(texture->sdlTexture(), nullptr);
    texture->update(Bitmap(30, 20, 0xFFFFFFFF));  // harmless
}

TEST(TextureTest, SubTexturesNestWithinTheRootAndHoldNoBytes) {
    GraphicsContext context(8, 8);
    auto root = Texture::fromBitmap(Bitmap(100, 80));
    auto region = Texture::fromTexture(root, {10, 20, 50, 40});
    auto inner = Texture::fromTexture(region, {5, 5, 10, 10});
    // Offsets add up to root coordinates: 10 + 5 = 15 and 20 + 5 = 25.
    EXPECT_EQ(inner->region(), (Rectangle{15, 25, 10, 10}));
    EXPECT_EQ(&inner->root(), root.get());
    EXPECT_EQ(inner->rootWidth(), 100);
    EXPECT_EQ(inner->sdlTexture(), root->sdlTexture());
    EXPECT_NE(root->sdlTexture(), nullptr);
    EXPECT_EQ(root->bytes(), 100u * 80u * 4u);
    // Only the root counts its pixels, so a sum over all textures does not count them twice.
    EXPECT_EQ(inner->bytes(), 0u);

    root->dispose();
    EXPECT_TRUE(inner->isDisposed());
    EXPECT_EQ(inner->sdlTexture(), nullptr);
    EXPECT_EQ(root->bytes(), 0u);
}

TEST(TextureTest, DrawsRegionsAndUpdatesInPlace) {
    GraphicsContext context(16, 16);
    Renderer renderer(context);
    auto texture = Texture::fromBitmap(quadrants(8));
    SDL_Texture* gpu = texture->sdlTexture();
    auto green = Texture::fromTexture(texture, {4, 0, 4, 4});
    std::shared_ptr<Texture> shown = texture;
    renderer.setStageDrawer([&](RenderSupport& support) {
        // Twice the texture's own size: the 8x8 root fills the 16x16 stage, the 4x4 region only
        // its top-left 8x8.
        support.drawImage(Matrix::scaling(2, 2), shown->width(), shown->height(), *shown, kWhite, 1, false);
    });

    Bitmap whole = renderer.renderToBitmap();
    EXPECT_EQ(whole.getPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(whole.getPixel(15, 0), 0xFF00FF00u);
    EXPECT_EQ(whole.getPixel(0, 15), 0xFF0000FFu);
    EXPECT_EQ(whole.getPixel(15, 15), 0xFFFFFFFFu);

    shown = green;
    Bitmap region = renderer.renderToBitmap();
    EXPECT_EQ(region.getPixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(region.getPixel(7, 7), 0xFF00FF00u);
    // The first pixel past the region's 8x8 shows the black background.
    EXPECT_EQ(region.getPixel(8, 8), 0xFF000000u);

    // A smaller bitmap replaces the top-left pixels only, in the same GPU texture.
    shown = texture;
    texture->update(Bitmap(4, 4, 0xFFFFFF00));
    EXPECT_EQ(texture->sdlTexture(), gpu);
    Bitmap updated = renderer.renderToBitmap();
    EXPECT_EQ(updated.getPixel(0, 0), 0xFFFFFF00u);
    // Stage pixel (15, 0) comes from texture pixel (7, 0), outside the 4x4 that was replaced.
    EXPECT_EQ(updated.getPixel(15, 0), 0xFF00FF00u);

    // A sub-texture updates within its own region.
    green->update(Bitmap(16, 16, 0xFF00FFFF));
    Bitmap sub = renderer.renderToBitmap();
    // The 16x16 bitmap is cut to the region's 4x4 at (4, 0), so the blue quadrant below stays.
    EXPECT_EQ(sub.getPixel(15, 0), 0xFF00FFFFu);
    EXPECT_EQ(sub.getPixel(0, 15), 0xFF0000FFu);
}

TEST(TextureTest, TranslucentPixelsUploadUnpremultiplied) {
    GraphicsContext context(4, 4);
    Renderer renderer(context);
    renderer.setBackgroundColor(0x000000);
    auto texture = Texture::fromBitmap(Bitmap(4, 4, 0x80FFFFFF));
    renderer.setStageDrawer(
        [&](RenderSupport& support) { support.drawImage({}, 4, 4, *texture, kWhite, 1, false); });
    std::uint32_t pixel = renderer.renderToBitmap().getPixel(1, 1);
    // Half-transparent white over black is mid grey, not darkened twice.
    EXPECT_NEAR(double(pixel & 0xFF), 128, 3);
}

TEST(TextureTest, SurvivesItsRenderer) {
    std::shared_ptr<Texture> texture;
    {
        GraphicsContext context(4, 4);
        texture = Texture::fromBitmap(Bitmap(4, 4, 0xFFFFFFFF));
        ASSERT_NE(texture->sdlTexture(), nullptr);
    }
    EXPECT_EQ(texture->sdlTexture(), nullptr);
    // With no GPU texture left, an update must do nothing rather than reach for the old one.
    texture->update(Bitmap(4, 4));
    texture.reset();  // must not free what the renderer already freed
}
