/*
 * Lays out the inherited picture, caption and name line inside the explicit size, bottom line
 * first, because the caption gets the height that remains.
 */
#include "PhotoStreamView/PhotoOverlayTitle.h"

#include <cmath>

namespace halvane {

PhotoOverlayTitle::PhotoOverlayTitle() : CommentControl(22, 16) {}

void PhotoOverlayTitle::clone(const CommentControl& other) {
    CommentControl::clone(other);
    setExplicitSize(other.explicitWidth(), other.explicitHeight());
}

void PhotoOverlayTitle::validateSize() {
    const int width = explicitWidth();
    const int height = explicitHeight();
    if (width <= 0 || height <= 0) return;
    const int pictureSize = hasProfilePicture ? height : 0;
    const int gap = static_cast<int>(std::lround(width * 0.01));
    profilePicture->setVisible(hasProfilePicture);
    profilePicturePlaceholder->setVisible(hasProfilePicture && !profilePicture->image());
    if (hasProfilePicture) placeProfilePicture(height);

    const int columnX = pictureSize + gap;
    const int columnWidth = width - pictureSize - gap;
    userNameAndTimeLabel->setMaxSize(columnWidth);
    userNameAndTimeLabel->validate();
    const int lineHeight = static_cast<int>(userNameAndTimeLabel->height());
    const int lineY = height - lineHeight;
    userNameAndTimeLabel->setPosition(columnX, lineY);

    caption->setMaxSize(columnWidth, height - lineHeight - gap);
    caption->validate();
    caption->setPosition(columnX, static_cast<int>((lineY - gap) / 2.0 - caption->height() / 2));
}

}  // namespace halvane
