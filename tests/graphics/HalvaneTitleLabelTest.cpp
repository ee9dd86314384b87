/*
 * Checks a label that shows a built-in title and picks its own font size from the width it may
 * use. The limits are set before shown(), which already renders the title because it needs no
 * setText(); later changes take effect through validate(). The expected fit is worked out
 * separately with TextLayout.
 */
#include "graphics/HalvaneTitleLabel.h"

#include "LabelStage.h"
#include "runtime/text/TextLayout.h"

using halvane::Constants;
using halvane::HalvaneTitleLabel;

namespace {

bool titleFitsOneLine(int size, int width) {
    halvane::runtime::TextFormat format;
    // Must be the font the label uses, or the fit computed here says nothing about its size.
    format.font = "Minimal";
    format.size = size;
    return halvane::runtime::TextLayout(HalvaneTitleLabel::TITLE, format, width).lines().size() == 1;
}

class HalvaneTitleLabelTest : public halvane::test::LabelStage {};

// From the scaled size 14 up in steps of 2, the title stops at the last size that fits the width.
TEST_F(HalvaneTitleLabelTest, GrowsInStepsOfTwoToTheLastSizeThatFits) {
    for (auto [stageWidth, stageHeight] : {std::pair{480.0, 800.0}, std::pair{540.0, 960.0}, std::pair{320.0, 540.0}}) {
        useStage(stageWidth, stageHeight);
        const int start = Constants::applyScreenSize(14);
        for (int width : {150, 300, 432, 1000}) {
            auto title = std::make_shared<HalvaneTitleLabel>();
            title->setMaxSize(width);
            shown(title);
            const int size = title->renderedFontSize();
            SCOPED_TRACE(testing::Message() << "stage height " << stageHeight << ", width " << width);
            EXPECT_GT(size, start);
            EXPECT_EQ((size - start) % 2, 0);
            EXPECT_TRUE(titleFitsOneLine(size, width));
            // Together with the check above, this pins the size: if 18 fits and 20 does not,
            // growth from 14 stops at 18, even if 19 would fit.
            EXPECT_FALSE(titleFitsOneLine(size + 2, width));
            EXPECT_LE(title->width(), width);
            EXPECT_GT(title->width(), width * 0.7);
        }
    }
}

TEST_F(HalvaneTitleLabelTest, TooNarrowForTheStartingSizeShowsThePartThatFits) {
    auto title = std::make_shared<HalvaneTitleLabel>();
    title->setMaxSize(40);
    shown(title);
    ASSERT_TRUE(title->texture());
    // The starting size is also the smallest: the title is cut to the width instead of shrinking
    // below 14.
    EXPECT_EQ(title->renderedFontSize(), 14);
    EXPECT_LE(title->width(), 40);
    EXPECT_GT(title->width(), 0);
}

TEST_F(HalvaneTitleLabelTest, HasNoTextOfItsOwnAndHonoursAZeroMaximum) {
    auto title = std::make_shared<HalvaneTitleLabel>();
    title->setText("ignored");
    EXPECT_FALSE(title->getText());
    title->setMaxSize(300, 0);
    shown(title);
    EXPECT_FALSE(title->texture());
    EXPECT_EQ(title->width(), 0);

    title->setMaxSize(300, 100);
    title->validate();
    auto texture = title->texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(title->debugText(), "H A L V A N E");
    title->clearText();
    EXPECT_TRUE(texture->isDisposed());
    EXPECT_EQ(title->numChildren(), 0);
    title->validate();
    EXPECT_TRUE(title->texture());
}

}  // namespace
