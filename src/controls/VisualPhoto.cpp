/*
 * Requests a picture from the image repository, shows it at the control's explicit size and draws
 * the download's progress until it arrives. loadPhotoFromURL() clears the previous picture or
 * request, then waits; onImageLoaded() accepts a delivery only if it is still awaited and its URL
 * is the current one. The callbacks hold the control weakly, so a pending download does not keep
 * it alive.
 */
#include "controls/VisualPhoto.h"

#include "graphics/ImageRepository.h"

namespace halvane {

VisualPhoto::VisualPhoto(bool showProgress, ImagePool pool) : showProgress_(showProgress), pool_(pool) {}

void VisualPhoto::initialize() {
    Control::initialize();
    if (!showProgress_) return;
    progressBar_ = addChild(std::make_shared<runtime::Image>(ImageRepository::instance().progressBarTexture));
    progressBar_->setSmoothing(false);
    progressBar_->setAlpha(0.8);
    progressBar_->setVisible(false);
    layoutProgressBar();
}

void VisualPhoto::loadPhotoFromURL(const std::string& photoURL) {
    // Must come before the new URL is stored: cancelling uses the old URL with the old request
    // number.
    clearImage();
    photoURL_ = photoURL;
    // Set before the request, since the repository may deliver within the call and an unawaited
    // image is dropped.
    awaiting_ = true;
    if (showProgress_) {
        bytesLoaded_ = bytesTotal_ = 0;
        if (progressBar_) {
            progressBar_->setVisible(true);
            layoutProgressBar();
        }
    }
    std::weak_ptr<runtime::DisplayObject> weak = weak_from_this();
    request_ = ImageRepository::instance().getImageWithUrl(
        photoURL,
        [weak](const std::string& url, const std::shared_ptr<BitmapTexture>& texture) {
            if (auto self = std::static_pointer_cast<VisualPhoto>(weak.lock())) self->onImageLoaded(url, texture);
        },
        [weak](const std::string& url, std::uint64_t loaded, std::uint64_t total) {
            if (auto self = std::static_pointer_cast<VisualPhoto>(weak.lock())) self->onImageProgress(url, loaded, total);
        },
        pool_);
}

void VisualPhoto::onImageLoaded(const std::string& url, const std::shared_ptr<BitmapTexture>& texture) {
    if (isDisposed() || !awaiting_ || url != photoURL_) return;
    clearImage();
    if (progressBar_) progressBar_->setVisible(false);
    bitmapTexture_ = BitmapTexture::lease(texture);
    image_ = std::make_shared<runtime::Image>(texture->texture());
    // Taking the bar's own index pushes the bar one place up, so it stays in front of the picture.
    addChildAt(image_, progressBar_ ? getChildIndex(progressBar_.get()) : numChildren());
    if (explicitWidth() >= 0 && explicitHeight() >= 0) image_->readjustSize(explicitWidth(), explicitHeight());
    dispatchEventWith(PHOTO_LOADED);
}

void VisualPhoto::onImageProgress(const std::string& url, std::uint64_t loaded, std::uint64_t total) {
    if (isDisposed() || url != photoURL_) return;
    bytesLoaded_ = double(loaded);
    bytesTotal_ = double(total);
    layoutProgressBar();
}

void VisualPhoto::clearImage() {
    if (!image_) {
        // Only a request still awaited is cancelled, and only while a repository exists, as a
        // control may be cleared after it is gone.
        if (awaiting_ && photoURL_ && ImageRepository::hasInstance()) ImageRepository::instance().discardURL(*photoURL_, request_);
    } else {
        removeChild(image_.get(), true);
        image_.reset();
        bitmapTexture_.reset();
    }
    awaiting_ = false;
}

void VisualPhoto::validateSize() {
    if (image_ && explicitWidth() >= 0 && explicitHeight() >= 0) image_->readjustSize(explicitWidth(), explicitHeight());
    layoutProgressBar();
}

void VisualPhoto::layoutProgressBar() {
    if (!progressBar_) return;
    // An unset explicit size is negative and counts as zero here.
    const double width = std::max(0, explicitWidth());
    const double height = std::max(0, explicitHeight());
    // At 200 by 100 with 50 of 200 bytes loaded, the bar is 50 wide and 1 high, at y 99. An
    // unknown total of 0 gives no width instead of a division by zero.
    const double barWidth = bytesTotal_ > 0 ? width * bytesLoaded_ / bytesTotal_ : 0;
    const double barHeight = 0.01 * height;
    progressBar_->readjustSize(barWidth, barHeight);
    progressBar_->setY(height - barHeight);
}

void VisualPhoto::dispose() {
    // Gives up the lease or the awaited request before the base class disposes of the control.
    clearImage();
    Control::dispose();
}

}  // namespace halvane
