#include "graphics/HalvaneTitleLabel.h"

#include "app/Constants.h"
#include "runtime/text/TextLayout.h"

#include <algorithm>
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
    if (!releaseText()) return;
    invalidateSize();
}

bool HalvaneTitleLabel::releaseText() {
    if (!texture_) return false;
    if (image_) {
        removeChild(image_.get(), true);
        image_.reset();
    }
    texture_->dispose();
    texture_.reset();
    renderedFontSize_ = 0;
    return true;
}

void HalvaneTitleLabel::dispose() {
    clearText();
    Label::dispose();
}

void HalvaneTitleLabel::validateSize() {
    // The layout replaces the rendering; releasing it here asks for no other layout.
    releaseText();
    if (maxWidth_ <= 0 || maxHeight_ <= 0) return;

    runtime::TextFormat format;
    format.font = std::string(FONT);
    format.color = 0x000000;
    const int startSize = std::max(1, Constants::applyScreenSize(14));
    if (startSize > LARGEST_SIZE) return;
    auto layoutAt = [&](int size) {
        format.size = size;
        return runtime::TextLayout(TITLE, format, maxWidth_);
    };
    auto fits = [](const runtime::TextLayout& layout) { return layout.lines().size() <= 1; };
    std::optional<runtime::TextLayout> lastFitting;
    std::optional<runtime::TextLayout> firstAttempt;
    runtime::TextLayout first = layoutAt(startSize);
    if (!fits(first)) {
        firstAttempt = std::move(first);
    } else {
        // The title's width grows in proportion to its size, so one measure puts the largest size
        // that fits within a step or two of a guess: a walk from the guess lays the title out a
        // few times where a walk up from the smallest size took dozens. Sizes stay on the grid.
        const int largest = LARGEST_SIZE - (LARGEST_SIZE - startSize) % 2;
        const double width = first.lines().front().width;
        const double steps = width > 0 ? (maxWidth_ * double(startSize) / width - startSize) / 2 : 0;
        const int guess = std::clamp(startSize + 2 * int(std::max(0.0, std::min(steps, double(LARGEST_SIZE)))),
                                     startSize, largest);
        lastFitting = std::move(first);
        int up = startSize + 2;
        if (guess > startSize) {
            runtime::TextLayout atGuess = layoutAt(guess);
            if (fits(atGuess)) {
                lastFitting = std::move(atGuess);
                up = guess + 2;
            } else {
                up = largest + 1;  // the largest that fits lies below the guess
                for (int size = guess - 2; size > startSize; size -= 2) {
                    runtime::TextLayout smaller = layoutAt(size);
                    if (!fits(smaller)) continue;
                    lastFitting = std::move(smaller);
                    break;
                }
            }
        }
        for (int size = up; size <= largest; size += 2) {
            runtime::TextLayout larger = layoutAt(size);
            if (!fits(larger)) break;
            lastFitting = std::move(larger);
        }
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
