/*
 * Rebuilds a transparent quad behind the text after each layout by the base label, so the quad
 * follows the text's current size.
 */
#include "graphics/FTELabelWithUsersAndTags.h"

namespace halvane {

FTELabelWithUsersAndTags::FTELabelWithUsersAndTags(double fontSize, std::string fontName, std::uint32_t color)
    : FTELabel(fontSize, std::move(fontName), color) {}

void FTELabelWithUsersAndTags::validateSize() {
    FTELabel::validateSize();
    if (background_) {
        removeChild(background_.get(), true);
        background_.reset();
    }
    // Measured after the old quad is gone; otherwise a shortened text would keep the earlier,
    // larger touch area.
    runtime::Rectangle bounds = getBounds(this);
    double w = bounds.width, h = bounds.height;
    if (w > 0 && h > 0) {
        background_ = std::make_shared<runtime::Quad>(w, h, 0xFF0000);
        background_->setAlpha(0);
        addChildAt(background_, 0);
    }
}

void FTELabelWithUsersAndTags::dispose() {
    background_.reset();
    FTELabel::dispose();
}

}  // namespace halvane
