/*
 * Draws a text into one bitmap, uploads it as a texture and shows it through a single child image.
 * Setters only store a value and mark the layout stale; validateSize() then drops the old
 * rendering and calls render(). The texture, the image and the rendered size come and go together,
 * with a set texture_ standing for "something is rendered".
 */
#include "graphics/FTELabel.h"

#include "app/Constants.h"
#include "graphics/TextFitter.h"
#include "runtime/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvane {

FTELabel::FTELabel(double fontSize, std::string fontName, std::uint32_t color)
    : fontDescription_(std::move(fontName)), fontSize_(fontSize), fontColor_(color) {}

void FTELabel::setText(std::string_view text) {
    // An unset text differs from an empty one, so a first setText("") still invalidates.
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

void FTELabel::setCentredLines(bool centred) {
    if (centred == centredLines_) return;
    centredLines_ = centred;
    invalidateSize();
}

void FTELabel::clearText() {
    if (!releaseText()) return;
    invalidateSize();
}

bool FTELabel::releaseText() {
    if (!texture_) return false;
    // The image leaves the display list first, as it still shows the texture disposed next.
    if (image_) {
        removeChild(image_.get(), true);
        image_.reset();
    }
    texture_->dispose();
    texture_.reset();
    bitmapData_ = {};
    renderedFontSize_ = 0;
    return true;
}

void FTELabel::dispose() {
    clearText();
    Label::dispose();
}

void FTELabel::validateSize() {
    // The layout replaces the rendering; releasing it here asks for no other layout.
    releaseText();
    if (!text_ || text_->empty() || maxWidth_ <= 0 || maxHeight_ <= 0) return;
    render(*text_);
}

void FTELabel::render(const std::string& text) {
    runtime::TextFormat format;
    format.font = fontDescription_;
    format.color = fontColor_;
    const int fullSize = Constants::applyScreenSize(fontSize_);
    auto fitted = TextFitter::shared().fit(text, format, maxWidth_, maxHeight_, fullSize);
    // Refers into fitted, which must therefore outlive the drawing below.
    const runtime::TextLayout& layout = fitted->layout;
    if (layout.lines().empty()) return;
    const auto& last = layout.lines().back();
    int width = static_cast<int>(layout.width());
    // Origins lie on baselines, so the part of the last line below its baseline is added: baseline
    // 50, height 24 and ascent 18 give 56.
    int height = static_cast<int>(fitted->origins.back().y + last.height - last.ascent);
    if (width <= 0 || height <= 0) return;
    bitmapData_ = runtime::Bitmap(width, height);
    std::vector<runtime::Point> origins = fitted->origins;
    if (centredLines_) {
        for (std::size_t i = 0; i < origins.size() && i < layout.lines().size(); ++i)
            origins[i].x = std::trunc((width - layout.lines()[i].width) / 2);
    }
    layout.renderLines(bitmapData_, origins);
    texture_ = runtime::Texture::fromBitmap(bitmapData_);
    image_ = addChild(std::make_shared<runtime::Image>(texture_));
    renderedFontSize_ = fitted->size;
}

}  // namespace halvane
