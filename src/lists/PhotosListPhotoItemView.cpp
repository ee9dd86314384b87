#include "lists/PhotosListPhotoItemView.h"

#include "graphics/ImageRepository.h"
#include "model/Photo.h"

namespace halvane {

PhotosListPhotoItemView::PhotosListPhotoItemView(bool showLargePhoto, bool showNewPhotoIndicator)
    : showLargePhoto_(showLargePhoto), showNewPhotoIndicator_(showNewPhotoIndicator) {}

void PhotosListPhotoItemView::initialize() {
    ListItemRendererView::initialize();
    ImageRepository& repository = ImageRepository::instance();
    loading_ = addChild(std::make_shared<runtime::Image>(repository.loadingTexture));
    if (showNewPhotoIndicator_) {
        newPhotoIndicator_ = addChild(std::make_shared<runtime::Image>(repository.stripNegativeNewPhotoIndicator));
    }
    thumbnail_ = addChild(std::make_shared<VisualPhoto>(false, ImagePool::Small));
    standard_ = addChild(std::make_shared<VisualPhoto>(true, ImagePool::Large));
    if (showLargePhoto_) {
        playButton_ = addChild(std::make_shared<PlayVideoButton>());
    } else {
        playImage_ = addChild(std::make_shared<AutoSizingImage>(repository.playTexture));
        playImage_->setTouchable(false);
    }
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

void PhotosListPhotoItemView::loadPhoto(const std::shared_ptr<Photo>& shown) {
    thumbnail_->clearImage();
    standard_->clearImage();
    loading_->setVisible(true);
    thumbnail_->setVisible(false);
    standard_->setVisible(false);
    if (newPhotoIndicator_) newPhotoIndicator_->setVisible(false);
    photo = shown;
    if (!photo) return;
    setVideoMarkVisible(photo->isVideo);
    // Shown before anything can arrive: a large cell never shows its thumbnail, even one the
    // repository holds and delivers inside the request.
    if (showLargePhoto_) standard_->setVisible(true);
    const std::shared_ptr<Photo> held = photo;
    held->loadChangingData();
    if (photo != held) return;  // a listener of the photo's details moved the cell on
    if (held->thumbnail) thumbnail_->loadPhotoFromURL(held->thumbnail->url);
    if (showLargePhoto_ && held->standardResolution && photo == held) {
        standard_->loadPhotoFromURL(held->standardResolution->url);
    }
}

void PhotosListPhotoItemView::onThumbnailLoaded() {
    showNewPhotoFrame();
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

void PhotosListPhotoItemView::showNewPhotoFrame() {
    if (newPhotoIndicator_ && photo && photo->isNew) newPhotoIndicator_->setVisible(true);
}

void PhotosListPhotoItemView::setVideoMarkVisible(bool value) {
    if (playButton_) playButton_->setVisible(value);
    if (playImage_) playImage_->setVisible(value);
}

void PhotosListPhotoItemView::clear() {
    photo.reset();
    if (!initialized) return;
    thumbnail_->clearImage();
    standard_->clearImage();
    loading_->setVisible(false);
    thumbnail_->setVisible(false);
    standard_->setVisible(false);
    if (newPhotoIndicator_) newPhotoIndicator_->setVisible(false);
    setVideoMarkVisible(false);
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
        playButton_->setSize(0.3, w);
        const double buttonWidth = playButton_->width(), buttonHeight = playButton_->height();
        playButton_->setPosition(static_cast<int>(w / 2.0 - buttonWidth / 2), static_cast<int>(h / 2.0 - buttonHeight / 2));
    }
    if (playImage_) {
        playImage_->setRatio(0.15, w);
        playImage_->setPosition(static_cast<int>(w - playImage_->width()), 0);
    }
}

void PhotosListPhotoItemView::dispose() {
    subscriptions_.clear();
    photo.reset();
    ListItemRendererView::dispose();
}

}  // namespace halvane
