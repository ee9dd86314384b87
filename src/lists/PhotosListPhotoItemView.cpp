/*
 * Loads a photo's renditions into two stacked images and keeps the cover, video mark and badges in
 * step with the photo's state. loadPhoto resets the cell, refreshes the photo's details,
 * subscribes to its changes and hands over to showMedium, which requests the stills. Their arrival
 * comes back through onThumbnailLoaded and onStandardLoaded, possibly within the request itself.
 * Because such calls can lead back into this cell, the code holds the photo locally and checks
 * that it is still the current one.
 */
#include "lists/PhotosListPhotoItemView.h"

#include "graphics/ImageRepository.h"
#include "model/Photo.h"
#include "model/PhotoEvent.h"

#include <string>

namespace halvane {

PhotosListPhotoItemView::PhotosListPhotoItemView(bool showLargePhoto, bool showNewPhotoIndicator)
    : showLargePhoto_(showLargePhoto), showNewPhotoIndicator_(showNewPhotoIndicator) {}

// Children are stacked in the order they are added: the new-photo square lies under the photo so
// that just its rim shows, the cover hides stills and video mark, and the badges come last.
// Members that do not fit the cell's kind stay null, which is why later code tests them.
void PhotosListPhotoItemView::initialize() {
    ListItemRendererView::initialize();
    ImageRepository& repository = ImageRepository::instance();
    loading_ = addChild(std::make_shared<runtime::Image>(repository.loadingTexture));
    if (showNewPhotoIndicator_) {
        newPhotoIndicator_ = addChild(std::make_shared<runtime::Image>(repository.stripNegativeNewPhotoIndicator));
    }
    thumbnail_ = addChild(std::make_shared<VisualPhoto>());
    standard_ = addChild(std::make_shared<VisualPhoto>(true));
    if (showLargePhoto_) {
        playButton_ = addChild(std::make_shared<PlayVideoButton>());
    } else {
        playImage_ = addChild(std::make_shared<AutoSizingImage>(repository.playTexture));
        playImage_->setTouchable(false);
    }
    cover_ = addChild(std::make_shared<PhotoCover>(showLargePhoto_));
    cover_->setVisible(false);
    if (showLargePhoto_) {
        mediaCountBadge_ = addChild(std::make_shared<PhotoBadge>(PhotoBadge::MEDIA_COUNT_NAME));
        altTextBadge_ = addChild(std::make_shared<PhotoBadge>(PhotoBadge::ALT_TEXT_NAME));
        altTextBadge_->setText("ALT");
        mediaCountBadge_->setVisible(false);
        altTextBadge_->setVisible(false);
    }
    // These two listeners last as long as the view; the one on the photo itself is replaced at
    // each load.
    subscriptions_ += thumbnail_->addEventListener(VisualPhoto::PHOTO_LOADED, [this] { onThumbnailLoaded(); });
    subscriptions_ += standard_->addEventListener(VisualPhoto::PHOTO_LOADED, [this] { onStandardLoaded(); });
    loading_->setVisible(false);
    if (newPhotoIndicator_) newPhotoIndicator_->setVisible(false);
    thumbnail_->setVisible(false);
    standard_->setVisible(false);
    setVideoMarkVisible(false);
}

void PhotosListPhotoItemView::setData(const std::any& data) {
    if (auto* shown = std::any_cast<std::shared_ptr<Photo>>(&data)) loadPhoto(*shown);
}

// A null photo stops after the reset and leaves the loading image showing. Otherwise the cell must
// be initialized, as the children are used at once.
void PhotosListPhotoItemView::loadPhoto(const std::shared_ptr<Photo>& shown) {
    // From here on a change of the former photo no longer reaches this cell.
    photoShownChanged_.reset();
    thumbnail_->clearImage();
    standard_->clearImage();
    loading_->setVisible(true);
    thumbnail_->setVisible(false);
    standard_->setVisible(false);
    if (newPhotoIndicator_) newPhotoIndicator_->setVisible(false);
    photo = shown;
    if (!photo) return;
    // Shown before anything can arrive: a large cell never shows its thumbnail, even one the
    // repository holds and delivers inside the request.
    if (showLargePhoto_) standard_->setVisible(true);
    // The local pointer keeps the photo alive through the call below, even if a listener loads
    // another one into this cell.
    const std::shared_ptr<Photo> held = photo;
    held->loadChangingData();
    if (photo != held) return;  // a listener of the photo's details moved the cell on
    photoShownChanged_ = held->addEventListener(PhotoEvent::SHOWN_CHANGED, [this] { onShownChanged(); });
    showMedium();
}

int PhotosListPhotoItemView::shownMediumIndex() const {
    if (!photo || !showLargePhoto_) return 0;
    // A choice outside the present media falls back to the first: index 2 with two media gives 0.
    return photo->shownMediumIndex < photo->mediaCount() ? photo->shownMediumIndex : 0;
}

void PhotosListPhotoItemView::showMedium() {
    const std::shared_ptr<Photo> held = photo;
    const int index = shownMediumIndex();
    const PhotoMedium medium = held->medium(index);
    setVideoMarkVisible(medium.isVideo() && !held->isHidden());
    cover_->setVisible(held->isHidden());
    // The medium's own blurhash is preferred; the photo's serves when the medium has none.
    if (held->isHidden()) cover_->show(medium.blurhash.empty() ? held->blurhash : medium.blurhash, held->warningText());
    if (mediaCountBadge_) {
        const int count = held->mediaCount();
        mediaCountBadge_->setVisible(count > 1 && !held->isHidden());
        // The index counts from 0 and the text from 1, so index 0 of 3 media reads "1/3".
        mediaCountBadge_->setText(std::to_string(index + 1) + "/" + std::to_string(count));
    }
    if (altTextBadge_) altTextBadge_->setVisible(!medium.altText.empty() && !held->isHidden());
    if (medium.thumbnail) thumbnail_->loadPhotoFromURL(medium.thumbnail->url);
    // The thumbnail request above may deliver at once and move the cell to another photo; the
    // standard rendition of the former one must then not be loaded over it.
    if (showLargePhoto_ && medium.standardResolution && photo == held) standard_->loadPhotoFromURL(medium.standardResolution->url);
    invalidateSize();
}

void PhotosListPhotoItemView::onShownChanged() {
    if (!photo) return;
    const int index = shownMediumIndex();
    const PhotoMedium medium = photo->medium(index);
    // A reveal keeps the stills already in; another medium loads its own.
    const bool sameStill = standard_->photoURL() && medium.standardResolution &&
                           *standard_->photoURL() == medium.standardResolution->url;
    // Small cells stay on the first medium, so just their marks can change. The same holds for a
    // large cell whose standard still has the URL already requested; reloading it would make the
    // picture flash back to the loading image.
    if (!showLargePhoto_ || sameStill) {
        setVideoMarkVisible(medium.isVideo() && !photo->isHidden());
        cover_->setVisible(photo->isHidden());
        if (mediaCountBadge_) mediaCountBadge_->setVisible(photo->mediaCount() > 1 && !photo->isHidden());
        if (altTextBadge_) altTextBadge_->setVisible(!medium.altText.empty() && !photo->isHidden());
        invalidateSize();
        return;
    }
    thumbnail_->clearImage();
    standard_->clearImage();
    thumbnail_->setVisible(false);
    // Made visible before showMedium asks for the stills, so that a thumbnail delivered at once
    // stays hidden.
    standard_->setVisible(true);
    loading_->setVisible(true);
    showMedium();
}

void PhotosListPhotoItemView::onThumbnailLoaded() {
    showNewPhotoFrame();
    // The standard image is visible from the start in large cells, so this test keeps their
    // thumbnail hidden and the loading image up until the standard rendition is in.
    if (!standard_->visible()) {
        thumbnail_->setVisible(true);
        loading_->setVisible(false);
    }
}

void PhotosListPhotoItemView::onStandardLoaded() {
    showNewPhotoFrame();
    standard_->setVisible(true);
    loading_->setVisible(false);
    thumbnail_->setVisible(false);
}

// Called when a rendition arrives, not at load, so the frame never surrounds the loading image.
void PhotosListPhotoItemView::showNewPhotoFrame() {
    if (newPhotoIndicator_ && photo && photo->isNew) newPhotoIndicator_->setVisible(true);
}

// A cell has either the button or the marker, depending on its size; callers need not know which.
void PhotosListPhotoItemView::setVideoMarkVisible(bool value) {
    if (playButton_) playButton_->setVisible(value);
    if (playImage_) playImage_->setVisible(value);
}

void PhotosListPhotoItemView::clear() {
    photoShownChanged_.reset();
    photo.reset();
    // The photo and its listener are dropped in any case, but the children exist only after
    // initialize.
    if (!initialized) return;
    thumbnail_->clearImage();
    standard_->clearImage();
    loading_->setVisible(false);
    thumbnail_->setVisible(false);
    standard_->setVisible(false);
    if (newPhotoIndicator_) newPhotoIndicator_->setVisible(false);
    setVideoMarkVisible(false);
    cover_->setVisible(false);
    if (mediaCountBadge_) mediaCountBadge_->setVisible(false);
    if (altTextBadge_) altTextBadge_->setVisible(false);
}

void PhotosListPhotoItemView::validateSize() {
    const int w = explicitWidth(), h = explicitHeight();
    loading_->readjustSize(w, h);
    if (newPhotoIndicator_) {
        // The square's texture has a transparent margin of one pixel around its solid part, so
        // drawn two pixels larger on every side it shows one white pixel around the photo.
        newPhotoIndicator_->readjustSize(w + 4, h + 4);
        newPhotoIndicator_->setPosition(-2, -2);
    }
    thumbnail_->setExplicitSize(w, h);
    thumbnail_->validate();
    standard_->setExplicitSize(w, h);
    standard_->validate();
    if (playButton_) {
        // The button's size is set first, since its width and height are needed to centre it.
        playButton_->setSize(0.3, w);
        const double buttonWidth = playButton_->width(), buttonHeight = playButton_->height();
        playButton_->setPosition(static_cast<int>(w / 2.0 - buttonWidth / 2), static_cast<int>(h / 2.0 - buttonHeight / 2));
    }
    if (playImage_) {
        playImage_->setRatio(0.15, w);
        playImage_->setPosition(static_cast<int>(w - playImage_->width()), 0);
    }
    cover_->setExplicitSize(w, h);
    cover_->validate();
    // Two percent of the width, cut to whole pixels: a cell 640 wide gives 12.
    const int margin = static_cast<int>(w * 0.02);
    if (mediaCountBadge_) {
        // The badge is validated before its width is read, because its right edge is placed
        // against the margin: with w = 640, a margin of 12 and a badge 60 wide, x is 568.
        mediaCountBadge_->validate();
        mediaCountBadge_->setPosition(static_cast<int>(w - margin - mediaCountBadge_->width()), margin);
    }
    if (altTextBadge_) {
        altTextBadge_->validate();
        altTextBadge_->setPosition(margin, margin);
    }
}

void PhotosListPhotoItemView::dispose() {
    // The listeners capture this view, so they go before the base class takes the children down.
    photoShownChanged_.reset();
    subscriptions_.clear();
    photo.reset();
    ListItemRendererView::dispose();
}

}  // namespace halvane
