/*
 * Makes a slightly translucent play button; the image is named only after the base class has
 * initialized.
 */
#include "lists/PlayVideoButton.h"

#include "graphics/ImageRepository.h"

namespace halvane {

PlayVideoButton::PlayVideoButton() : ImageButton(ImageRepository::instance().playButtonTexture) {}

void PlayVideoButton::initialize() {
    ImageButton::initialize();
    image->setName(std::string(IMAGE_NAME));
    setAlpha(0.9);
}

}  // namespace halvane
