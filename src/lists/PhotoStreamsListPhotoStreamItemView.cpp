/*
 * Wraps one turned strip and passes the row's stream, width and scroll offset on to it. The strip
 * exists from initialize() on; before that the offset reads as 0 and a given offset is dropped.
 */
#include "lists/PhotoStreamsListPhotoStreamItemView.h"

#include "app/Constants.h"

namespace halvane {

void PhotoStreamsListPhotoStreamItemView::initialize() {
    ListItemRendererView::initialize();
    setRotation(Constants::STRIP_ROTATION);
    negative_ = addChild(std::make_shared<Negative>());
}

void PhotoStreamsListPhotoStreamItemView::setPhotoStreamItem(const std::shared_ptr<PhotoStreamsListPhotoStreamItem>& item) {
    // Items compare by pointer, so a different item holding the same stream is loaded again.
    if (item == photoStreamItem_) return;
    photoStreamItem_ = item;
    if (!photoStreamItem_ || !negative_) return;
    negative_->loadPhotoStream(photoStreamItem_->photoStream);
    negative_->validate();
}

void PhotoStreamsListPhotoStreamItemView::clear() {
    photoStreamItem_.reset();
    if (negative_) negative_->clear();
}

void PhotoStreamsListPhotoStreamItemView::validateSize() {
    // Only the width is handed down here, not a height.
    negative_->setExplicitWidth(explicitWidth());
    negative_->validate();
}

int PhotoStreamsListPhotoStreamItemView::getHorizontalScrollPosition() const {
    return negative_ ? negative_->getHorizontalScrollPosition() : 0;
}

void PhotoStreamsListPhotoStreamItemView::setHorizontalScrollPosition(int position) {
    if (negative_) negative_->setHorizontalScrollPosition(position);
}

}  // namespace halvane
