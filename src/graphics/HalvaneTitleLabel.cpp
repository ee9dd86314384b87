#include "graphics/HalvaneTitleLabel.h"

#include "runtime/TextLayout.h"
#include "app/Constants.h"

#include <optional>

namespace halvane {
namespace {

// Beyond any texture a GPU takes; keeps an enormous width from growing the title for ever.
constexpr int LARGEST_SIZE = 2048;

}  // namespace

void HalvaneTitleLabel::setMaxSize(int maxWidth, int maxHeight) {
    if (maxWidth == maxWidth_ && maxHeight == maxHeight_) return;
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
    invalidateSize();
}

void HalvaneTitleLabel::clearText() {
    if (!texture_) return;
    if (image_) {
        removeChild(image_.get(), true);
        image_.reset();
    }
    texture_->dispose();
    texture_.reset();
    renderedFontSize_ = 0;
    invalidateSize();
}

void HalvaneTitleLabel::dispose() {
    clearText();
    Label::dispose();
}

void HalvaneTitleLabel::validateSize() {
    clearText();
    if (maxWidth_ <= 0 || maxHeight_ <= 0) return;

    runtime::TextFormat format;
    format.font = std::string(FONT);
    format.color = 0x000000;
    const int startSize = std::max(1, Constants::applyScreenSize(14));
    std::optional<runtime::TextLayout> lastFitting;
    std::optional<runtime::TextLayout> firstAttempt;
    for (int size = startSize; size <= LARGEST_SIZE; size += 2) {
        format.size = size;
        runtime::TextLayout attempt(TITLE, format, maxWidth_);
        if (attempt.lines().size() > 1) {  // the whole title no longer fits one line
            if (!lastFitting) firstAttempt = std::move(attempt);
            break;
        }
        lastFitting = std::move(attempt);
    }
    if (!lastFitting && !firstAttempt) return;
    // When even the first size is too wide, its first line shows the part of the title that fits.
    const runtime::TextLayout& shown = lastFitting ? *lastFitting : *firstAttempt;
    const auto& line = shown.lines().front();
    int width = static_cast<int>(line.width);
    int height = static_cast<int>(line.height);
    if (width <= 0 || height <= 0) return;
    runtime::Bitmap bitmap(width, height);
    shown.renderLines(bitmap, {{0, line.ascent}});
    texture_ = runtime::Texture::fromBitmap(bitmap);
    image_ = addChild(std::make_shared<runtime::Image>(texture_));
    renderedFontSize_ = int(shown.format().size);
}

}  // namespace halvane
