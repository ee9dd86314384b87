/*
 * Tests a close bar along the bottom of the stage in two steps. The layout arithmetic is checked
 * alone, from stage size and text metrics. Then a bar is joined to an overlay through its
 * presenter and taken from hidden to shown and back, comparing pixels, layout and click area.
 */
#include "service/WebViewCloseBar.h"

#include "app/Constants.h"
#include "runtime/display/NativeOverlay.h"
#include "service/WebViewCloseBarOverlay.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

TEST(WebViewCloseBarTest, LayoutCentresOneLineInABarTwiceItsHeight) {
    struct Case {
        double stageWidth, stageHeight;
        WebViewCloseBar::LineMetrics line;
        double barY, barHeight;
        int textX, baselineY;
    };
    // In the first row the bar is 2 * 33 = 66 high and starts at 960 - 66 = 894. The text starts
    // at (540 - 200) / 2 = 170, and its baseline is (66 - 33) / 2 + 26 = 42.5, cut to 42.
    const Case cases[] = {
        {540, 960, {200, 33, 26}, 894, 66, 170, 42},
        // Halves and fractions truncate toward zero.
        {541, 961, {200.6, 32.7, 25.9}, 896, 65, 170, 42},
        {320, 480, {320, 20, 16}, 440, 40, 0, 26},
    };
    for (const auto& c : cases) {
        const auto layout = WebViewCloseBar::layoutFor(c.stageWidth, c.stageHeight, 24, c.line);
        EXPECT_EQ(layout.bar, (runtime::Rectangle{0, c.barY, c.stageWidth, c.barHeight}));
        EXPECT_EQ(layout.textX, c.textX);
        EXPECT_EQ(layout.textBaselineY, c.baselineY);
    }
}

TEST(WebViewCloseBarTest, OverlayShowsTheBarAtTheBottomAndTakesClicksOnlyThere) {
    Constants::initSizeConstants(540, 960);
    runtime::NativeOverlay overlay;
    auto presenter = std::make_shared<WebViewCloseBarOverlay>(overlay);
    WebViewCloseBar bar(presenter);
    int clicks = 0;
    bar.onClick = [&] { ++clicks; };

    EXPECT_FALSE(bar.handleClick(10, 950));  // not shown yet
    bar.show(540, 960);
    ASSERT_EQ(overlay.size(), 1u);
    const auto picture = presenter->picture();
    EXPECT_EQ(picture->width(), 540);
    EXPECT_EQ(picture->y + picture->height(), 960);
    EXPECT_EQ(picture->y, bar.top());
    EXPECT_EQ(bar.layout().fontSize, Constants::applyScreenSize(24));
    // Black bar, white text somewhere on its middle row band.
    const auto& bitmap = picture->bitmap();
    EXPECT_EQ(bitmap.getPixel(0, 0), 0xFF000000u);
    // The mask drops alpha, and the threshold leaves out the darker pixels at the edges of the
    // letters.
    int whiteish = 0;
    for (int x = 0; x < bitmap.width(); ++x)
        for (int y = 0; y < bitmap.height(); ++y)
            if ((bitmap.getPixel(x, y) & 0xFFFFFF) > 0xC0C0C0) ++whiteish;
    EXPECT_GT(whiteish, 50);

    EXPECT_FALSE(bar.handleClick(10, bar.top() - 1));
    EXPECT_TRUE(bar.handleClick(10, bar.top() + 1));
    EXPECT_EQ(clicks, 1);

    bar.hide();
    EXPECT_TRUE(overlay.empty());
    EXPECT_FALSE(bar.handleClick(10, 959));
    EXPECT_EQ(clicks, 1);
    // The size constants are static state, so they are put back for the tests that follow.
    Constants::reset();
}

}  // namespace
}  // namespace halvane
