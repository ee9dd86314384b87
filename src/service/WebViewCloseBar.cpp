/*
 * Keeps the close bar along the bottom edge of the stage, remembers whether it is up, and turns
 * clicks inside it into calls of onClick. show() works out a layout when the stage size is new and
 * hands it to the presenter. handleClick() tests against that same layout, so the click area
 * matches what is drawn.
 */
#include "service/WebViewCloseBar.h"

#include "app/Constants.h"

#include <cmath>

namespace halvane {

namespace {

int scaledFontSize() {
    // Before the stage is measured the ratio is unknown; the unscaled size is the sensible stand-in.
    if (std::isnan(Constants::SCREEN_SIZE_RATIO)) return WebViewCloseBar::FONT_SIZE;
    return Constants::applyScreenSize(WebViewCloseBar::FONT_SIZE);
}

// Open Sans proportions, for when nothing can measure the text.
WebViewCloseBar::LineMetrics estimatedLine(int fontSize, double maxWidth) {
    const double width = std::min(maxWidth, 0.53 * fontSize * WebViewCloseBar::TEXT.size());
    return {width, 1.362 * fontSize, 1.069 * fontSize};
}

}  // namespace

WebViewCloseBar::WebViewCloseBar(std::shared_ptr<Presenter> presenter) : presenter_(std::move(presenter)) {}

WebViewCloseBar::Layout WebViewCloseBar::layoutFor(double stageWidth, double stageHeight, int fontSize,
                                                   LineMetrics line) {
    Layout layout;
    layout.fontSize = fontSize;
    // The bar is two lines high, cut to whole pixels. With the estimate for size 24 on an 800 by
    // 600 stage, the line is 190.8 by 32.688, so the bar is 65 high at y 535, and the text starts
    // at x 304 with its baseline at 41.
    const double barHeight = std::trunc(line.height * 2);
    layout.bar = {0, stageHeight - barHeight, stageWidth, barHeight};
    layout.textX = static_cast<int>(stageWidth / 2 - line.width / 2);
    layout.textBaselineY = static_cast<int>(barHeight / 2 - line.height / 2 + line.ascent);
    return layout;
}

void WebViewCloseBar::show(double stageWidth, double stageHeight) {
    if (!built_ || stageWidth != builtForWidth_ || stageHeight != builtForHeight_) {
        const int fontSize = scaledFontSize();
        const auto line = presenter_ ? presenter_->measure(fontSize, stageWidth) : estimatedLine(fontSize, stageWidth);
        layout_ = layoutFor(stageWidth, stageHeight, fontSize, line);
        built_ = true;
        builtForWidth_ = stageWidth;
        builtForHeight_ = stageHeight;
    }
    shown_ = true;
    if (presenter_) presenter_->show(layout_);
}

void WebViewCloseBar::hide() {
    if (!shown_) return;
    shown_ = false;
    if (presenter_) presenter_->hide();
}

bool WebViewCloseBar::handleClick(double stageX, double stageY) {
    // A hidden bar keeps its layout, so the shown flag must be tested as well as the position.
    if (!shown_ || !layout_.bar.contains(stageX, stageY)) return false;
    if (onClick) {
        // The handler may replace onClick.
        auto handler = onClick;
        handler();
    }
    return true;
}

}  // namespace halvane
