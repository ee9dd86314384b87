/*
 * Checks how a text label measures, renders, shrinks and lets go of what it shows. The tests put a
 * label on the fixture's stage with shown(), set text or limits, and call validate() before
 * reading the new size, texture and children; clearText() alone takes effect at once. Where height
 * depends on wrapping, the expected value comes from laying out the same text with TextLayout.
 */
#include "graphics/FTELabel.h"
#include "graphics/FTELabelWithUsersAndTags.h"

#include "LabelStage.h"
#include "runtime/display/Quad.h"
#include "runtime/text/TextLayout.h"

using halvane::FTELabel;
using halvane::FTELabelWithUsersAndTags;

namespace {

// Long enough to wrap over several lines at 220 wide, which the shrinking tests rely on: its
// height has to change with the font size.
const char* const CAPTION =
    "Morning light over the harbour, the boats coming home one by one while the gulls circle the "
    "market and the first coffee of the day goes cold on the wall 😀 #harbour @marta_k";

// The stacked height of the text as the label measures it: line heights added, truncated each time.
int stackedHeight(const std::string& text, int size, int width) {
    halvane::runtime::TextFormat format;
    format.size = size;
    halvane::runtime::TextLayout layout(text, format, width);
    int total = 0;
    // Truncating at every line differs from truncating once: three lines of 26.6 give 26, 52 and
    // 78, while their sum of 79.8 would give 79.
    for (const auto& line : layout.lines()) total = int(total + line.height);
    return total;
}

class FTELabelTest : public halvane::test::LabelStage {};

TEST_F(FTELabelTest, RendersItsTextIntoOneTextureOfItsSize) {
    auto label = shown(std::make_shared<FTELabel>(22, "Halvane", 0x336699));
    EXPECT_EQ(label->width(), 0);  // nothing to show yet
    label->setText("Hello there");
    label->validate();
    ASSERT_TRUE(label->texture());
    EXPECT_EQ(label->numChildren(), 1);
    EXPECT_EQ(label->renderedFontSize(), 22);
    EXPECT_EQ(label->width(), label->texture()->width());
    EXPECT_EQ(label->height(), label->texture()->height());
    EXPECT_GT(label->width(), 80);
    EXPECT_NEAR(label->height(), 30, 6);
    EXPECT_EQ(label->debugText(), "Hello there");
    // The explicit size plays no part.
    label->setExplicitSize(10, 10);
    label->validate();
    EXPECT_GT(label->width(), 80);

    const auto& bitmap = label->bitmapData();
    std::uint32_t opaque = 0;
    for (int y = 0; y < bitmap.height() && !opaque; ++y) {
        for (int x = 0; x < bitmap.width() && !opaque; ++x) {
            // Blended edge pixels carry partial alpha, so only a fully opaque one shows the text
            // colour unmixed. If none is found, opaque stays 0 and the comparison below fails.
            if ((bitmap.getPixel(x, y) >> 24) == 0xFF) opaque = bitmap.getPixel(x, y);
        }
    }
    EXPECT_EQ(opaque, 0xFF336699u);
}

TEST_F(FTELabelTest, FontSizeFollowsTheScreen) {
    useStage(540, 960);  // ratio 1.2
    auto label = shown(std::make_shared<FTELabel>());
    label->setText("Scaled");
    label->validate();
    // The default size 22 times 1.2 is 26.4, and the label renders at the whole size 26.
    EXPECT_EQ(label->renderedFontSize(), 26);
}

TEST_F(FTELabelTest, SameTextOrSizeDoesNotRenderAgain) {
    auto label = shown(std::make_shared<FTELabel>());
    label->setText("caption");
    label->validate();
    // Holding the pointer keeps the old texture alive, so a later one cannot get the same address
    // and isDisposed() can still be asked after the label drops it.
    auto first = label->texture();
    label->setText("caption");
    // Without arguments this sets the limits the label already has, so it must not mark the size
    // invalid.
    label->setMaxSize();
    EXPECT_FALSE(label->isSizeInvalid());
    label->validate();
    EXPECT_EQ(label->texture(), first);

    label->setText("another caption");
    label->validate();
    EXPECT_NE(label->texture(), first);
    EXPECT_TRUE(first->isDisposed());
    EXPECT_EQ(label->numChildren(), 1);
}

TEST_F(FTELabelTest, NothingToShowMeasuresZero) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        int maxWidth, maxHeight;
    };
    for (const Case& c : {Case{"no text", std::nullopt, 2048, 2048}, Case{"empty", "", 2048, 2048},
                          Case{"zero width", "text", 0, 2048}, Case{"zero height", "text", 2048, 0}}) {
        auto label = shown(std::make_shared<FTELabel>());
        if (c.text) label->setText(*c.text);
        label->setMaxSize(c.maxWidth, c.maxHeight);
        label->validate();
        EXPECT_EQ(label->width(), 0) << c.name;
        EXPECT_EQ(label->height(), 0) << c.name;
        EXPECT_FALSE(label->texture()) << c.name;
        EXPECT_EQ(label->numChildren(), 0) << c.name;
    }
}

TEST_F(FTELabelTest, ClearTextKeepsTheTextForTheNextValidation) {
    auto label = shown(std::make_shared<FTELabel>());
    label->setText("kept");
    label->validate();
    auto texture = label->texture();
    label->clearText();
    EXPECT_TRUE(texture->isDisposed());
    EXPECT_EQ(label->numChildren(), 0);
    EXPECT_EQ(label->width(), 0);
    EXPECT_EQ(label->getText(), "kept");
    // No setText() comes in between, so clearText() itself must leave the label due for rendering.
    label->validate();
    EXPECT_TRUE(label->texture());
    EXPECT_GT(label->width(), 0);
}

// A caption too tall for its box keeps its wrapping width and loses one size unit at a time until
// it fits.
TEST_F(FTELabelTest, TooTallCaptionShrinksAtTheSameWidth) {
    const int width = 220;
    ASSERT_GT(stackedHeight(CAPTION, 22, width), stackedHeight(CAPTION, 17, width));
    for (int target : {21, 17, 12}) {
        const int maxHeight = stackedHeight(CAPTION, target, width);
        // Searched from 22 down, because wrapping and truncation can let a size above the target
        // fit the same height. The search ends at the target at the latest, since the box is
        // exactly that tall.
        int expected = 22;
        while (stackedHeight(CAPTION, expected, width) > maxHeight) --expected;
        ASSERT_GE(expected, target);

        auto label = shown(std::make_shared<FTELabel>());
        label->setText(CAPTION);
        label->setMaxSize(width, maxHeight);
        label->validate();
        EXPECT_EQ(label->renderedFontSize(), expected) << "box for size " << target;
        EXPECT_LE(label->width(), width);
        // Narrowing the wrapping width along with the font would give about 120 at size 12 (220 *
        // 12 / 22), below the bound of 165.
        EXPECT_GT(label->width(), width * 0.75);  // still wrapped at the full width
    }
}

TEST_F(FTELabelTest, ShrinkingStopsAtSizeOne) {
    auto label = shown(std::make_shared<FTELabel>());
    label->setText(CAPTION);
    // Drives the shrinking to its end: the size must not drop below 1, and a texture is still made
    // there.
    label->setMaxSize(220, 1);
    label->validate();
    EXPECT_EQ(label->renderedFontSize(), 1);
    EXPECT_TRUE(label->texture());
}

TEST_F(FTELabelTest, LinesStackAtTruncatedBaselines) {
    // Three lines of the same font: the label is about three line heights tall.
    auto label = shown(std::make_shared<FTELabel>(20));
    label->setText("one\ntwo\nthree");
    label->validate();
    halvane::runtime::TextFormat format;
    format.size = 20;
    double lineHeight = halvane::runtime::TextLayout("one", format).height();
    // Each of the three lines can lose a fraction of a pixel to truncation, hence the tolerance of
    // 3.
    EXPECT_NEAR(label->height(), 3 * lineHeight, 3);
}

TEST_F(FTELabelTest, CentredLinesShareOneMiddleAndLeftLinesOneEdge) {
    // The first and last painted columns of the rows of one line of the label.
    auto paintedColumns = [](const halvane::runtime::Bitmap& bitmap, int top, int bottom) {
        // These starting values lie outside the bitmap, so rows without paint return {width, -1}.
        int first = bitmap.width(), last = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                if (bitmap.getPixel(x, y) >> 24) first = std::min(first, x), last = std::max(last, x);
        return std::pair{first, last};
    };
    for (bool centred : {false, true}) {
        auto label = shown(std::make_shared<FTELabel>(20));
        label->setCentredLines(centred);
        label->setText("a long first line of the message\nshort");
        label->validate();
        const auto& bitmap = label->bitmapData();
        const int half = bitmap.height() / 2;
        const auto [longFirst, longLast] = paintedColumns(bitmap, 0, half);
        const auto [shortFirst, shortLast] = paintedColumns(bitmap, half, bitmap.height());
        if (centred) {
            // First plus last is twice the middle: columns 10 to 189 and 75 to 124 both give 199.
            // A tolerance of 4 lets the middles differ by 2.
            EXPECT_NEAR(shortFirst + shortLast, longFirst + longLast, 4);
        } else {
            EXPECT_NEAR(shortFirst, longFirst, 2);
            EXPECT_LT(shortLast, bitmap.width() / 2);
        }
    }
}

TEST_F(FTELabelTest, UsersAndTagsLabelTakesTouchesOnItsWholeRectangle) {
    auto label = shown(std::make_shared<FTELabelWithUsersAndTags>());
    label->setText("see @marta_k and #harbour");
    label->validate();
    auto background = label->background();
    ASSERT_TRUE(background);
    // Child 0 is drawn first, so the quad lies beneath the text; it takes touches although its
    // alpha is zero.
    EXPECT_EQ(label->getChildAt(0), background.get());
    EXPECT_EQ(background->color(), 0xFF0000u);
    EXPECT_EQ(background->alpha(), 0);
    EXPECT_EQ(background->width(), label->texture()->width());
    EXPECT_EQ(background->height(), label->texture()->height());
    EXPECT_NE(label->hitTest({1, label->height() - 1}), nullptr);

    label->setText("a much longer text than before, on two lines\nat least");
    label->validate();
    // New text replaces the quad instead of resizing it, and the old one must be disposed. The two
    // children are the new quad and the text image.
    EXPECT_NE(label->background(), background);
    EXPECT_TRUE(background->isDisposed());
    EXPECT_EQ(label->numChildren(), 2);
    EXPECT_EQ(label->background()->height(), label->texture()->height());

    label->setText("");
    label->validate();
    EXPECT_FALSE(label->background());
    EXPECT_EQ(label->numChildren(), 0);
}

}  // namespace
