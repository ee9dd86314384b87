/*
 * Lays out a framed caption as a touchable button and shades it while it is pressed. The border
 * and the label exist from construction and join the display list in initialize(); the two quads
 * depend on the final size, so validateSize() builds them anew on each pass. onTouch() then only
 * shows or hides the upper quad.
 */
#include "controls/LabelButton.h"

#include "graphics/FTELabel.h"
#include "app/Constants.h"

#include <algorithm>

namespace halvane {

LabelButton::LabelButton(std::shared_ptr<Label> label)
    : border_(std::make_shared<Frame>(1, 0x000000)), label_(label ? std::move(label) : std::make_shared<FTELabel>()) {
    touch_ = addEventListener<runtime::TouchEvent>(runtime::TouchEvent::TOUCH,
                                                   [this](runtime::TouchEvent& event) { onTouch(event); });
}

void LabelButton::initialize() {
    ButtonBase::initialize();
    addChild(border_);
    addChild(label_);
}

void LabelButton::setText(std::string_view text) {
    label_->setText(text);
    invalidateSize();
}

void LabelButton::onTouch(runtime::TouchEvent& event) {
    // Until the first validateSize() there is no quad to show, so earlier touches change nothing.
    if (event.touches().empty() || !pressedEffect_) return;
    const runtime::TouchPhase phase = event.touches().front().phase();
    if (phase == runtime::TouchPhase::Began) {
        pressedEffect_->setVisible(true);
    } else if (phase == runtime::TouchPhase::Ended) {
        pressedEffect_->setVisible(false);
    }
}

void LabelButton::validateSize() {
    label_->validate();
    // With a distance of 10 and a caption 100 wide, no explicit width gives 10 + 120 + 10 = 140,
    // while an explicit 90 grows to 120 and an explicit 200 stays.
    const double distance = Constants::DISTANCE_BETWEEN_CONTROLS;
    // An explicit width still leaves the caption a margin on each side: a long caption widens it.
    const int width = explicitWidth() >= 0 ? std::max(explicitWidth(), int(distance + label_->width() + distance))
                                           : int(distance + 1.2 * label_->width() + distance);
    const int height = explicitHeight() >= 0 ? explicitHeight() : int(1.2 * label_->height());

    if (background_) removeChild(background_.get(), true);
    background_ = addChildAt(std::make_shared<runtime::Quad>(width, height), 0);
    background_->setAlpha(0);
    // Index 1 puts the shade above the background but below border and caption. It starts hidden,
    // so a layout during a press ends the shading.
    if (pressedEffect_) removeChild(pressedEffect_.get(), true);
    pressedEffect_ = addChildAt(std::make_shared<runtime::Quad>(width, height, 0x000000), 1);
    pressedEffect_->setAlpha(0.2);
    pressedEffect_->setVisible(false);

    label_->setPosition(int(width * 0.5 - label_->width() * 0.5), int(height * 0.5 - label_->height() * 0.5));
    border_->setExplicitSize(width, height);
    border_->validate();
}

}  // namespace halvane
