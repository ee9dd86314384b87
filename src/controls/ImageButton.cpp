/*
 * Stacks an icon on a pressed-state image and toggles the latter as a touch begins and ends. The
 * images exist only from initialize on, while touches are listened for from construction.
 */
#include "controls/ImageButton.h"

#include "graphics/ImageRepository.h"

namespace halvane {

ImageButton::ImageButton(std::shared_ptr<runtime::Texture> texture) : texture_(std::move(texture)) {
    // The call is virtual, so a touch reaches the override of a derived button, which can add to
    // this behaviour.
    touch_ = addEventListener<runtime::TouchEvent>(runtime::TouchEvent::TOUCH,
                                                   [this](runtime::TouchEvent& event) { onTouch(event); });
}

void ImageButton::initialize() {
    ButtonBase::initialize();
    // Added before the icon so that it lies beneath it.
    buttonPressed = addChild(std::make_shared<AutoSizingImage>(ImageRepository::instance().buttonPressedTexture));
    buttonPressed->setVisible(false);
    image = addChild(std::make_shared<AutoSizingImage>(texture_));
    // Gives a default size once both images exist; a derived class may call setSize again after
    // this.
    setSize();
}

void ImageButton::setSize(double ratio, double referenceSize, bool isWidth) {
    buttonPressed->setRatio(ratio, referenceSize, isWidth);
    image->setRatio(ratio, referenceSize, isWidth);
}

void ImageButton::onTouch(runtime::TouchEvent& event) {
    // Before initialize there is no pressed image to switch.
    if (event.touches().empty() || !buttonPressed) return;
    const runtime::Touch& touch = event.touches().front();
    if (touch.phase() == runtime::TouchPhase::Began) {
        buttonPressed->setVisible(true);
    } else if (touch.phase() == runtime::TouchPhase::Ended) {
        buttonPressed->setVisible(false);
    }
}

}  // namespace halvane
