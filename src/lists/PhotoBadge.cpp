/*
 * Fits a dark background around one text label and takes touches for the whole rectangle. Text set
 * before initialize waits in text_ and is copied to the label once that exists; later changes go
 * straight to the label and ask for a new layout.
 */
#include "lists/PhotoBadge.h"

#include <cmath>

namespace halvane {

PhotoBadge::PhotoBadge(std::string_view name) { setName(std::string(name)); }

void PhotoBadge::initialize() {
    Control::initialize();
    background_ = addChild(std::make_shared<runtime::Quad>(1, 1, BACKGROUND_COLOR));
    background_->setAlpha(BACKGROUND_ALPHA);
    label_ = addChild(std::make_shared<FTELabel>(16, "Halvane", 0xFFFFFF));
    label_->setTouchable(false);
    label_->setText(text_);
}

void PhotoBadge::setText(std::string_view text) {
    text_ = std::string(text);
    if (label_) label_->setText(text_);
    invalidateSize();
}

runtime::DisplayObject* PhotoBadge::hitTest(runtime::Point localPoint) {
    if (!visible() || !touchable() || !background_) return nullptr;
    const runtime::Rectangle area{0, 0, background_->quadWidth(), background_->quadHeight()};
    // Answers with the badge itself, not a child, so the touch target carries the badge's name.
    return area.contains(localPoint) ? this : nullptr;
}

void PhotoBadge::validateSize() {
    if (!label_) return;
    label_->validate();
    // A padding of half the text's height around it: a target a finger can find.
    const double padding = std::round(label_->height() * 0.5);
    label_->setPosition(padding, std::round(padding * 0.5));
    // A label of 100 by 20 gives a padding of 10: the text sits at (10, 5) on a background of 120
    // by 30.
    background_->readjustSize(label_->width() + 2 * padding, label_->height() + padding);
}

}  // namespace halvane
