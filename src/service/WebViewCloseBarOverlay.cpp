/*
 * Renders the close bar into a single bitmap and puts that on the native overlay it was given.
 * Measuring and drawing go through the same text setup, so the line metrics that measure() reports
 * match what show() paints at the same size and width. Each show() builds a fresh picture and the
 * destructor takes the last one off, so the overlay must outlive this object.
 */
#include "service/WebViewCloseBarOverlay.h"

#include "runtime/display/NativeOverlay.h"
#include "runtime/text/TextLayout.h"

#include <cmath>

namespace halvane {

namespace {

runtime::TextLayout barText(int fontSize, double maxWidth) {
    runtime::TextFormat format;
    format.font = std::string(WebViewCloseBar::FONT_NAME);
    format.size = fontSize;
    format.color = WebViewCloseBar::TEXT_COLOR;
    return runtime::TextLayout(WebViewCloseBar::TEXT, format, maxWidth);
}

}  // namespace

WebViewCloseBarOverlay::~WebViewCloseBarOverlay() { hide(); }

WebViewCloseBar::LineMetrics WebViewCloseBarOverlay::measure(int fontSize, double maxWidth) {
    const auto text = barText(fontSize, maxWidth);
    if (text.lines().empty()) return {};
    const auto& line = text.lines().front();
    return {line.width, line.height, line.ascent};
}

void WebViewCloseBarOverlay::show(const WebViewCloseBar::Layout& layout) {
    // Takes the earlier picture off first, so a resize leaves one bar, not two.
    hide();
    const int width = static_cast<int>(layout.bar.width);
    const int height = static_cast<int>(layout.bar.height);
    // A size below one pixel, such as 0.6 cut to 0, draws nothing.
    if (width <= 0 || height <= 0) return;
    runtime::Bitmap bitmap(width, height, 0xFF000000u | WebViewCloseBar::BAR_COLOR);
    const auto text = barText(layout.fontSize, layout.bar.width);
    // One line only: the bar shows the first line where a narrow stage would break it.
    text.renderLines(bitmap, {{double(layout.textX), double(layout.textBaselineY)}});
    picture_ = overlay_.add(std::move(bitmap));
    picture_->x = layout.bar.x;
    picture_->y = layout.bar.y;
}

void WebViewCloseBarOverlay::hide() {
    if (!picture_) return;
    overlay_.remove(picture_);
    picture_.reset();
}

}  // namespace halvane
