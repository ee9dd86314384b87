#include "PhotoStreamView/CommentsViewCommentControl.h"

#include <cmath>

namespace halvane {

CommentsViewCommentControl::CommentsViewCommentControl() : CommentControl(18, 16) {
    // The row follows its touches itself, so that one that turns into a scroll opens nothing.
    setListensToCaptionTouches(false);
}

void CommentsViewCommentControl::validateSize() {
    const int width = explicitWidth();
    const int height = explicitHeight();
    if (width <= 0 || height <= 0) return;
    const int gap = static_cast<int>(std::lround(width * 0.01));
    placeProfilePicture(height);
    const int columnX = height + gap;
    const int columnWidth = width - height - gap;
    caption->setMaxSize(columnWidth);
    userNameAndTimeLabel->setMaxSize(columnWidth);
    caption->validate();
    userNameAndTimeLabel->validate();
    caption->setPosition(columnX, 0);
    userNameAndTimeLabel->setPosition(columnX, static_cast<int>(caption->height()) + gap);
}

}  // namespace halvane
