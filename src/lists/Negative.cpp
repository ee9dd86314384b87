/*
 * Shows one stream's photos in a sideways list laid over a film background that follows it.
 * Scrolling the list shifts the background by the offset modulo the hole pitch, so a limited shift
 * looks like endless film. Taps on photos are sent on as a new event from the strip itself. The
 * list is made in initialize and the background at the first layout, so the methods that may run
 * earlier test for them.
 */
#include "lists/Negative.h"

#include "graphics/ImageRepository.h"
#include "lists/PhotosListClickEvent.h"
#include "model/PhotoStream.h"
#include "app/Constants.h"

#include <cmath>

namespace halvane {

void Negative::initialize() {
    Control::initialize();
    photosList_ = addChild(std::make_shared<PhotosList>(false, false));
    listSubscriptions_ += photosList_->addEventListener(runtime::ScrollList::SCROLL, [this] { onListScroll(); });
    listSubscriptions_ += photosList_->addEventListener(PhotosListClickEvent::CLICK,
                                                        [this](runtime::Event& e) { onListClick(e); });
}

double Negative::backgroundX(double offset, double holePitch) {
    // Written this way round, the test also catches NaN; a pitch of 0 would make fmod return NaN.
    if (!(holePitch > 0)) return 0;
    // With a pitch of 30, offset 70 gives -10 - 30 = -40 and offset 60 gives -30. The extra pitch
    // keeps x below 0 even for an offset of -10, which gives -20.
    return -std::fmod(offset, holePitch) - holePitch;
}

double Negative::holePitch() const {
    const auto& texture = ImageRepository::instance().stripNegativeBackgroundTexture;
    return texture ? texture->oneHoleAndDistanceWidth : 0;
}

void Negative::validateSize() {
    // The height is a constant, so the width alone decides whether to lay out again.
    if (explicitWidth() == laidOutWidth_) return;
    laidOutWidth_ = explicitWidth();
    const int h = Constants::STRIP_HEIGHT;
    const auto& texture = ImageRepository::instance().stripNegativeBackgroundTexture;
    // Taken afresh: the strip texture is drawn again when the stage size changes.
    if (negativeBackground_) negativeBackground_->removeFromParent(true);
    // Index 0 puts the film behind the photos.
    negativeBackground_ = addChildAt(std::make_shared<runtime::Image>(texture ? texture->texture : nullptr), 0);
    negativeBackground_->setTouchable(false);
    // The drawing has one transparent row above and below its film.
    negativeBackground_->setPosition(0, -1);
    const int border = texture ? texture->borderHeight : 0;
    photosList_->resize(explicitWidth(), h - 2 * border);
    photosList_->layout().setGap(static_cast<int>(h * Constants::STRIP_HEIGHT_TO_DISTANCE_BETWEEN_PHOTOS_RATIO));
    photosList_->setY(h * Constants::STRIP_HEIGHT_TO_STRIP_BORDER_RATIO);
}

void Negative::loadPhotoStream(const std::shared_ptr<PhotoStream>& photoStream) {
    // Comes first because the list is used below without a test.
    validate();
    if (photoStream == photoStream_) return;
    photoStream_ = photoStream;
    if (photoStream_) photosList_->loadPhotoStream(photoStream_);
}

void Negative::clear() {
    // With the stream forgotten, loading the same one again isn't skipped as already shown.
    photoStream_.reset();
    if (!photosList_) return;
    photosList_->loadPhotoStream(nullptr);
    photosList_->setHorizontalScrollPosition(0);
    if (negativeBackground_) negativeBackground_->setX(0);
}

void Negative::onListScroll() {
    if (negativeBackground_) negativeBackground_->setX(backgroundX(photosList_->horizontalScrollPosition(), holePitch()));
}

void Negative::onListClick(runtime::Event& event) {
    auto* click = dynamic_cast<PhotosListClickEvent*>(&event);
    if (!click) return;
    PhotosListClickEvent strip(STRIP_CLICK, click->photoStream, click->photo, click->clickedObject, true);
    dispatchEvent(strip);
}

int Negative::getHorizontalScrollPosition() const {
    // The fraction is cut off: 12.7 is reported as 12.
    return photosList_ ? static_cast<int>(photosList_->horizontalScrollPosition()) : 0;
}

void Negative::setHorizontalScrollPosition(int position) {
    if (!photosList_) return;
    // The row's length must be known, or the offset is cut back to 0.
    photosList_->validate();
    photosList_->scrollToPosition(position, 0);
}

}  // namespace halvane
