#pragma once

#include "controls/AutoSizingImage.h"
#include "controls/ListItemRendererView.h"
#include "controls/VisualPhoto.h"
#include "lists/PhotoBadge.h"
#include "lists/PhotoCover.h"
#include "lists/PlayVideoButton.h"
#include "runtime/display/Image.h"

#include <memory>

namespace halvane {

class Photo;

// One photo in its square cell: a loading image until a rendition is in, then the thumbnail (small
// cells) or the standard rendition with its progress bar (large cells). Videos carry the play
// button (large) or a small marker in the top-right corner; in the strips a new photo gets a white
// frame one pixel wide. Each cell that shows a photo refreshes the photo's likes and comments.
// A sensitive photo shows its cover until it is revealed. Large cells show the medium the photo
// has chosen, with "1/3" in the top-right corner when there are several, and "ALT" in the
// top-left one when the medium has alt text; small cells always show the first.
class PhotosListPhotoItemView : public ListItemRendererView {
public:
    PhotosListPhotoItemView(bool showLargePhoto, bool showNewPhotoIndicator);

    void initialize() override;
    void loadPhoto(const std::shared_ptr<Photo>& photo);
    // Gives both renditions back to the repository; the cell shows nothing until the next load.
    void clear() override;
    void setData(const std::any& data) override;
    void dispose() override;

    std::shared_ptr<Photo> photo;

    bool showLargePhoto() const { return showLargePhoto_; }
    bool showNewPhotoIndicator() const { return showNewPhotoIndicator_; }
    const std::shared_ptr<runtime::Image>& loading() const { return loading_; }
    // Null unless the cell frames new photos.
    const std::shared_ptr<runtime::Image>& newPhotoIndicator() const { return newPhotoIndicator_; }
    const std::shared_ptr<VisualPhoto>& thumbnail() const { return thumbnail_; }
    const std::shared_ptr<VisualPhoto>& standard() const { return standard_; }
    // Large cells only.
    const std::shared_ptr<PlayVideoButton>& playButton() const { return playButton_; }
    // Small cells only.
    const std::shared_ptr<AutoSizingImage>& playImage() const { return playImage_; }
    const std::shared_ptr<PhotoCover>& cover() const { return cover_; }
    // Large cells only.
    const std::shared_ptr<PhotoBadge>& mediaCountBadge() const { return mediaCountBadge_; }
    const std::shared_ptr<PhotoBadge>& altTextBadge() const { return altTextBadge_; }
    // The medium shown: the photo's choice in a large cell, the first in a small one.
    int shownMediumIndex() const;

    std::string className() const override { return "PhotosListPhotoItemView"; }

protected:
    void validateSize() override;

private:
    void onThumbnailLoaded();
    void onStandardLoaded();
    void showNewPhotoFrame();
    void setVideoMarkVisible(bool value);
    // The stills of the medium shown, its cover and badges.
    void showMedium();
    void onShownChanged();

    bool showLargePhoto_;
    bool showNewPhotoIndicator_;
    std::shared_ptr<runtime::Image> loading_;
    std::shared_ptr<runtime::Image> newPhotoIndicator_;
    std::shared_ptr<VisualPhoto> thumbnail_;
    std::shared_ptr<VisualPhoto> standard_;
    std::shared_ptr<PlayVideoButton> playButton_;
    std::shared_ptr<AutoSizingImage> playImage_;
    std::shared_ptr<PhotoCover> cover_;
    std::shared_ptr<PhotoBadge> mediaCountBadge_;
    std::shared_ptr<PhotoBadge> altTextBadge_;
    runtime::SubscriptionBag subscriptions_;
    runtime::Subscription photoShownChanged_;
};

}  // namespace halvane
