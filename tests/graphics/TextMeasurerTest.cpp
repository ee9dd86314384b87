/*
 * Checks text measurement against the layout engine's own line height, so the expectations do not
 * depend on fixed font metrics. It also checks that the shared text box height scales with the
 * screen.
 */
#include "graphics/TextMeasurer.h"

#include "app/Constants.h"
#include "runtime/text/TextLayout.h"

#include <gtest/gtest.h>

using halvane::Constants;
using halvane::TextMeasurer;

namespace {

class TextMeasurerTest : public testing::Test {
protected:
    void SetUp() override { TextMeasurer::initInstance(); }
    void TearDown() override { Constants::reset(); }
};

TEST_F(TextMeasurerTest, WrapsAtTheWidthInsideTheGutter) {
    const auto& measurer = TextMeasurer::instance();
    halvane::runtime::TextFormat format;
    format.size = 20;
    double lineHeight = halvane::runtime::TextLayout("Tj", format).height();

    auto one = measurer.measureText("Tj", "Halvane", 20, 1000);
    EXPECT_EQ(one.x, 1000);
    // The extra 4 is the gutter above and below the text, added once however many lines there are.
    EXPECT_DOUBLE_EQ(one.y, lineHeight + 4);

    auto wrapped = measurer.measureText(std::string(40, 'w') + " " + std::string(40, 'w'), "Halvane", 20, 200);
    EXPECT_EQ(wrapped.x, 200);
    // Neither word of 40 letters fits in 200, so each must break across at least two lines.
    EXPECT_GE(wrapped.y, 4 * lineHeight + 4);
    // The trailing letter makes a final line feed count as a line.
    EXPECT_DOUBLE_EQ(measurer.measureText("Tj\n", "Halvane", 20, 1000).y, 2 * lineHeight + 4);
}

TEST_F(TextMeasurerTest, TextBoxLineHeightFollowsTheScreen) {
    Constants::initSizeConstants(480, 800);
    TextMeasurer::initTextBoxLineHeight();
    int atReference = Constants::TEXT_BOX_LINE_HEIGHT;
    EXPECT_EQ(atReference, int(TextMeasurer::instance().measureText("Tj", "Quicksand Book", 20, 1000).y));
    EXPECT_GT(atReference, 20);
    EXPECT_LT(atReference, 36);

    Constants::initSizeConstants(960, 1600);
    TextMeasurer::initTextBoxLineHeight();
    // Doubling the scale doubles the text but not the gutter: 2 × (h - 4) + 4 = 2h - 4. The
    // tolerance absorbs rounding.
    EXPECT_NEAR(Constants::TEXT_BOX_LINE_HEIGHT, 2 * atReference - 4, 3);
}

}  // namespace
