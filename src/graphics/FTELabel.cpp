#include "graphics/FTELabel.h"

#include "runtime/TextLayout.h"
#include "app/Constants.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvane {
namespace {

// Where each line's baseline goes and how tall the text is, by the label's own integer stacking:
// the first baseline at the first ascent, each next one a line height further down.
struct LineStack {
    std::vector<runtime::Point> origins;
    int totalHeight = 0;
};

LineStack stackLines(const runtime::TextLayout& layout) {
    LineStack stack;
    double y = 0;
    for (const auto& line : layout.lines()) {
        y = stack.origins.empty() ? std::trunc(line.ascent) : std::trunc(y + line.height);
        stack.origins.push_back({0, y});
        stack.totalHeight = static_cast<int>(stack.totalHeight + line.height);
    }
    return stack;
}

}  // namespace

FTELabel::FTELabel(double fontSize, std::string fontName, std::uint32_t color)
    : fontDescription_(std::move(fontName)), fontSize_(fontSize), fontColor_(color) {}

void FTELabel::setText(std::string_view text) {
    if (text_ && *text_ == text) return;
    text_ = std::string(text);
    invalidateSize();
}

void FTELabel::setMaxSize(int maxWidth, int maxHeight) {
    if (maxWidth == maxWidth_ && maxHeight == maxHeight_) return;
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
    invalidateSize();
}

void FTELabel::clearText() {
    if (!texture_) return;
    if (image_) {
        removeChild(image_.get(), true);
        image_.reset();
    }
    texture_->dispose();
    texture_.reset();
    bitmapData_ = {};
    renderedFontSize_ = 0;
    invalidateSize();
}

void FTELabel::dispose() {
    clearText();
    Label::dispose();
}

void FTELabel::validateSize() {
    clearText();
    if (!text_ || text_->empty() || maxWidth_ <= 0 || maxHeight_ <= 0) return;
    render(*text_);
}

void FTELabel::render(const std::string& text) {
    runtime::TextFormat format;
    format.font = fontDescription_;
    format.color = fontColor_;
    const int fullSize = Constants::applyScreenSize(fontSize_);
    // Shrinks without end in principle; a size below 1 would show nothing, so it stops there.
    for (int size = std::max(1, fullSize);; --size) {
        format.size = size;
        runtime::TextLayout layout(text, format, maxWidth_);
        LineStack stack = stackLines(layout);
        if (stack.totalHeight > maxHeight_ && size > 1) continue;

        const auto& last = layout.lines().back();
        int width = static_cast<int>(layout.width());
        int height = static_cast<int>(stack.origins.back().y + last.height - last.ascent);
        if (width <= 0 || height <= 0) return;
        bitmapData_ = runtime::Bitmap(width, height);
        layout.renderLines(bitmapData_, stack.origins);
        texture_ = runtime::Texture::fromBitmap(bitmapData_);
        image_ = addChild(std::make_shared<runtime::Image>(texture_));
        renderedFontSize_ = size;
        return;
    }
}

}  // namespace halvane
