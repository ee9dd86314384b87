/*
 * Checks the geometry of a single text field: the cell of each character, the measured text size,
 * and the gutter that surrounds the text. The tests compare these measurements with each other
 * rather than with fixed pixel values, so they hold whatever the font's exact metrics are. The
 * last test draws into a bitmap and reads the pixels back.
 */
#include "runtime/text/TextField.h"

#include <gtest/gtest.h>

using namespace halvane::runtime;

namespace {

TextFormat format(double size) {
    TextFormat f;
    f.font = "Quicksand Bold";
    f.size = size;
    f.color = 0xFFFFFF;
    return f;
}

// Character cells sit side by side inside the gutter and span the text.
TEST(TextField, GlyphBoundsTileTheText) {
    TextField field("Wj_ a@", format(20));
    ASSERT_EQ(field.length(), 6u);
    double x = TextField::GUTTER;
    for (std::size_t i = 0; i < field.length(); ++i) {
        Rectangle cell = field.charBoundaries(i);
        EXPECT_NEAR(cell.x, x, 0.01) << i;
        EXPECT_GT(cell.width, 0) << i;
        EXPECT_DOUBLE_EQ(cell.y, TextField::GUTTER);
        EXPECT_DOUBLE_EQ(cell.height, field.textHeight());
        // The right edge of one cell is where the next must begin, so a gap or overlap fails at
        // its index.
        x = cell.right();
    }
    EXPECT_NEAR(x, TextField::GUTTER + field.textWidth(), 0.01);
    EXPECT_DOUBLE_EQ(field.width(), field.textWidth() + 4);
    EXPECT_DOUBLE_EQ(field.height(), field.textHeight() + 4);
    // Index 6 is one past the last character and yields an empty rectangle.
    EXPECT_TRUE(field.charBoundaries(6).isEmpty());
}

TEST(TextField, CountsCodePointsNotBytes) {
    TextField field("é😀a", format(20));
    // The string is 2 + 4 + 1 = 7 bytes but three code points.
    ASSERT_EQ(field.length(), 3u);
    EXPECT_LT(field.charBoundaries(0).right(), field.charBoundaries(1).right());
    EXPECT_NEAR(field.charBoundaries(2).right(), TextField::GUTTER + field.textWidth(), 0.01);
}

TEST(TextField, GrowsWithTheSize) {
    TextField small("M", format(10));
    TextField large("M", format(40));
    EXPECT_NEAR(large.textHeight() / small.textHeight(), 4, 0.5);
    EXPECT_NEAR(large.textWidth() / small.textWidth(), 4, 0.8);
    TextField empty("", format(20));
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.textWidth(), 0);
    // An empty field keeps the height of a line although it has no width.
    EXPECT_GT(empty.textHeight(), 0);
}

TEST(TextField, RendersInsideTheGutter) {
    TextField field("Hq", format(30));
    Bitmap bitmap(int(field.width()) + 20, int(field.height()) + 20);
    field.render(bitmap, {10, 10});
    int painted = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            // The top byte is alpha, and untouched pixels have none. The bounds below leave one
            // pixel for smoothed edges.
            if ((bitmap.getPixel(x, y) >> 24) == 0) continue;
            ++painted;
            EXPECT_GE(x, 10 + TextField::GUTTER - 1);
            EXPECT_LE(x, 10 + TextField::GUTTER + field.textWidth() + 1);
        }
    }
    EXPECT_GT(painted, 50);
}

}  // namespace
