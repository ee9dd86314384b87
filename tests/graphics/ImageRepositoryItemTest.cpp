/*
 * Checks how an image slot takes in pictures of different sizes. A slot built for 150 by 150 keeps
 * a 152 by 152 bitmap, and each load draws into it, uploads it to the slot's one texture and
 * records the address and access time. Several tests load a red image first and a blue one after
 * it, so that leftovers of the first would show. The last test sends images through loadFramed,
 * which takes them with their border already on.
 */
#include "graphics/ImageRepositoryItem.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

// Colours are ARGB with alpha in the top byte, so a pixel shifted right by 24 leaves just its
// alpha.
constexpr std::uint32_t BLUE = 0xFF0000FF;
constexpr std::uint32_t RED = 0xFFFF0000;

TEST(ImageRepositoryItemTest, ImageOfTheSlotWidthSitsInsideATransparentBorder) {
    ImageRepositoryItem item(150, 150);
    runtime::Bitmap image(150, 150, BLUE);
    image.setPixel(0, 0, RED);
    item.load("a", image, 1);
    ASSERT_EQ(item.bitmapData.width(), 152);
    ASSERT_EQ(item.bitmapData.height(), 152);
    EXPECT_EQ(item.bitmapData.getPixel(1, 1), RED);
    EXPECT_EQ(item.bitmapData.getPixel(150, 150), BLUE);
    // Walks all four sides at once: row and column 0, and row and column 151, which is 150 + 1.
    for (int i = 0; i < 152; ++i) {
        EXPECT_EQ(item.bitmapData.getPixel(i, 0) >> 24, 0u);
        EXPECT_EQ(item.bitmapData.getPixel(i, 151) >> 24, 0u);
        EXPECT_EQ(item.bitmapData.getPixel(0, i) >> 24, 0u);
        EXPECT_EQ(item.bitmapData.getPixel(151, i) >> 24, 0u);
    }
    EXPECT_EQ(item.url, "a");
    EXPECT_EQ(item.lastAccessTime, 1u);
}

TEST(ImageRepositoryItemTest, WiderImageIsScaledOverTheWholeBitmapIntoTheSameTexture) {
    ImageRepositoryItem item(150, 150);
    item.load("small", runtime::Bitmap(150, 150, RED), 1);
    auto texture = item.bitmapTexture;
    auto gpu = texture->texture();

    item.load("large", runtime::Bitmap(200, 200, BLUE), 2);
    // Both the texture object and the GPU texture under it must survive the second load; only the
    // upload count moves, one for each load.
    EXPECT_EQ(item.bitmapTexture, texture);
    EXPECT_EQ(texture->texture(), gpu);
    EXPECT_EQ(texture->uploads(), 2);
    EXPECT_EQ(item.bitmapData.width(), 152);
    // The corners would be transparent after an image of the slot's own width, so blue there shows
    // that the scaled image covers the border too.
    for (auto [x, y] : {std::pair{0, 0}, {151, 151}, {0, 151}, {76, 76}}) {
        EXPECT_EQ(item.bitmapData.getPixel(x, y), BLUE) << x << "," << y;
    }
}

TEST(ImageRepositoryItemTest, ShorterImageLeavesNothingOfThePreviousOne) {
    ImageRepositoryItem item(100, 100);
    item.load("first", runtime::Bitmap(100, 100, RED), 1);
    item.load("second", runtime::Bitmap(100, 40, BLUE), 2);
    EXPECT_EQ(item.bitmapData.getPixel(50, 20), BLUE);
    // The blue image ends at row 40, and row 80 was red after the first load, so zero alpha here
    // means that the old pixels were cleared.
    EXPECT_EQ(item.bitmapData.getPixel(50, 80) >> 24, 0u);
}

}  // namespace
}  // namespace halvane

namespace halvane {
namespace {

// An image as the decoder frames it: inside a 1-pixel transparent border.
runtime::Bitmap framed(int width, int height, std::uint32_t argb) {
    runtime::Bitmap bitmap(width + 2, height + 2);
    // For example, 150 by 40 gives a 152 by 42 bitmap in which rows 0 and 41 stay clear.
    bitmap.fillRect({1, 1, double(width), double(height)}, argb);
    return bitmap;
}

TEST(ImageRepositoryItemTest, FramedImagesLandAsTheUnframedOnesDo) {
    struct Case {
        const char* name;
        int width, height;
        // Expected ARGB values at (0, 0), (20, 20) and (75, 120); 0 means fully transparent.
        std::uint32_t corner, centre, belowImage;
    };
    for (const Case& c : {Case{"same size", 150, 150, 0, BLUE, BLUE}, Case{"wider, scaled over the border", 200, 200, BLUE, BLUE, BLUE},
                          Case{"narrower, scaled up", 100, 100, BLUE, BLUE, BLUE}, Case{"shorter", 150, 40, 0, BLUE, 0}}) {
        SCOPED_TRACE(c.name);
        ImageRepositoryItem item(150, 150);
        // No case expects red, so a sampled pixel that survives from this first load fails the
        // test.
        item.load("first", runtime::Bitmap(150, 150, RED), 1);
        item.loadFramed("second", framed(c.width, c.height, BLUE), 2);
        ASSERT_EQ(item.bitmapData.width(), 152);
        ASSERT_EQ(item.bitmapData.height(), 152);
        EXPECT_EQ(item.bitmapData.getPixel(0, 0), c.corner);
        EXPECT_EQ(item.bitmapData.getPixel(20, 20), c.centre);
        EXPECT_EQ(item.bitmapData.getPixel(75, 120), c.belowImage);
        EXPECT_EQ(item.url, "second");
        EXPECT_EQ(item.lastAccessTime, 2u);
        EXPECT_EQ(item.bitmapTexture->uploads(), 2);
    }
}

}  // namespace
}  // namespace halvane
