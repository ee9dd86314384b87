/*
 * Checks how text is broken into lines, measured, aligned and drawn. A shared helper walks the
 * lines of a layout and tests that they cover the text in order and stack exactly, and the
 * breaking tests call it after their own checks. The drawing tests render into a bitmap and
 * compare the painted pixels with the layout's measurements.
 */
#include "runtime/text/TextLayout.h"

#include <gtest/gtest.h>

using namespace halvane::runtime;

namespace {

const char* const PARAGRAPH =
    "The quick brown fox jumps over the lazy dog while the photographer waits for the light to turn "
    "golden over the harbour and the boats come home";

TextFormat format(double size = 20, double leading = 0) {
    TextFormat f;
    f.size = size;
    f.leading = leading;
    return f;
}

// Lines cover the text in order, fit the width, and stack without gaps or overlaps.
void expectStackedLinesWithin(const TextLayout& layout, double width) {
    // Both running values carry over from line to line: where the next line must start on the
    // page, and the first byte not yet covered.
    double top = 0;
    std::size_t next = 0;
    for (const auto& line : layout.lines()) {
        // Only the line feed that ends a paragraph lies between two lines.
        ASSERT_GE(line.start, next);
        // For "first\nsecond" the first line ends at byte 5 and the second starts at 6, so exactly
        // one line feed lies between. A line broken by wrapping leaves no gap. The assertion above
        // must come first, because the subtraction is unsigned and would wrap round if lines
        // overlapped.
        EXPECT_EQ(layout.text().substr(next, line.start - next), std::string(line.start - next, '\n'));
        EXPECT_DOUBLE_EQ(line.top, top);
        EXPECT_LE(line.width, width);
        EXPECT_GT(line.ascent, 0);
        EXPECT_LT(line.ascent, line.height);
        top += line.height;
        next = line.start + line.length;
    }
    // Nothing may be left over after the last line, so text lost at the end fails here.
    EXPECT_EQ(next, layout.text().size());
    EXPECT_DOUBLE_EQ(layout.height(), top);
}

TEST(TextLayout, BreaksAtTheWidthWithPerLineMetrics) {
    // A width of 0 means no wrapping, so the whole paragraph stays on one line.
    TextLayout wide(PARAGRAPH, format(), 0);
    ASSERT_EQ(wide.lines().size(), 1u);
    TextLayout narrow(PARAGRAPH, format(), 200);
    EXPECT_GE(narrow.lines().size(), 4u);
    expectStackedLinesWithin(narrow, 200);
    // Word wrapping: every line but the last ends after a space.
    for (std::size_t i = 0; i + 1 < narrow.lines().size(); ++i) {
        const auto& line = narrow.lines()[i];
        // The space at a break belongs to the line it ends, which keeps the byte ranges free of
        // gaps.
        EXPECT_EQ(narrow.text()[line.start + line.length - 1], ' ') << "line " << i;
    }
    EXPECT_NEAR(narrow.lines()[0].height, wide.lines()[0].height, 0.01);
    EXPECT_LE(narrow.width(), 200);
    EXPECT_GT(narrow.width(), 150);
}

TEST(TextLayout, BreaksAtLineFeedsAndInsideWordsTooLongForTheWidth) {
    TextLayout paragraphs("first\nsecond\n\nfourth", format());
    // The empty paragraph between the two line feeds counts as a line of its own, which makes
    // four.
    EXPECT_EQ(paragraphs.lines().size(), 4u);
    expectStackedLinesWithin(paragraphs, 1000);

    TextLayout longWord("Supercalifragilisticexpialidocious", format(), 60);
    EXPECT_GT(longWord.lines().size(), 3u);
    expectStackedLinesWithin(longWord, 60);
}

TEST(TextLayout, LeadingAddsToEveryLine) {
    TextLayout plain(PARAGRAPH, format(20, 0), 200);
    TextLayout spaced(PARAGRAPH, format(20, 5), 200);
    ASSERT_EQ(plain.lines().size(), spaced.lines().size());
    for (std::size_t i = 0; i < plain.lines().size(); ++i) {
        EXPECT_DOUBLE_EQ(spaced.lines()[i].height, plain.lines()[i].height + 5);
        // The ascent is unchanged, so the extra 5 goes below the baseline and the text keeps its
        // place within its line.
        EXPECT_DOUBLE_EQ(spaced.lines()[i].ascent, plain.lines()[i].ascent);
    }
}

TEST(TextLayout, AlignmentMovesLinesWithinTheWidth) {
    TextFormat f = format();
    TextLayout left("short", f, 300);
    f.align = TextFormat::Align::Center;
    TextLayout center("short", f, 300);
    f.align = TextFormat::Align::Right;
    TextLayout right("short", f, 300);
    double w = left.lines()[0].width;
    EXPECT_DOUBLE_EQ(left.lines()[0].x, 0);
    EXPECT_NEAR(center.lines()[0].x, (300 - w) / 2, 1);
    EXPECT_NEAR(right.lines()[0].x, 300 - w, 1);
}

// Pixels of the colour appear inside the ink bounds, shifted by the origin, and nowhere else.
TEST(TextLayout, RendersInItsColourWhereItsInkIs) {
    TextFormat f = format(24);
    f.color = 0xFF0000;
    TextLayout layout("Hi there\nsecond", f);
    Rectangle ink = layout.inkBounds();
    const Point origin{10, 7};
    Bitmap bitmap(200, 100);
    layout.render(bitmap, origin);

    int painted = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            std::uint32_t pixel = bitmap.getPixel(x, y);
            if ((pixel >> 24) == 0) continue;
            ++painted;
            // The ink bounds are relative to the layout, so the origin is added. One pixel of
            // slack covers smoothed edges.
            EXPECT_GE(x, origin.x + ink.x - 1);
            EXPECT_LE(x, origin.x + ink.right() + 1);
            EXPECT_GE(y, origin.y + ink.y - 1);
            EXPECT_LE(y, origin.y + ink.bottom() + 1);
            // Only opaque pixels are compared, as partly covered edge pixels have a lower alpha.
            // The format's 0xFF0000 then reads back with full alpha in front.
            if ((pixel >> 24) == 0xFF) {
                EXPECT_EQ(pixel, 0xFFFF0000u);
            }
        }
    }
    EXPECT_GT(painted, 100);
    EXPECT_GT(ink.height, layout.lines()[0].height);  // both lines drawn
}

TEST(TextLayout, RenderLinesPlacesEachBaseline) {
    TextFormat f = format(20);
    TextLayout layout("one\ntwo", f);
    // The points give one baseline per line, in line order. At -1000 the first line falls outside
    // the bitmap, so drawing it must leave no mark.
    Bitmap bitmap(100, 200);
    // Only the second line, far down: nothing above it.
    layout.renderLines(bitmap, {{0, -1000}, {0, 150}});
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 100; ++x) ASSERT_EQ(bitmap.getPixel(x, y) >> 24, 0u) << x << "," << y;
    }
    bool below = false;
    // These rows lie around the baseline at 150, and a single painted pixel there is enough.
    for (int y = 130; y < 160 && !below; ++y) {
        for (int x = 0; x < 100 && !below; ++x) below = (bitmap.getPixel(x, y) >> 24) != 0;
    }
    EXPECT_TRUE(below);
}

}  // namespace
