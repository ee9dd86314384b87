#pragma once

#include "controls/AutoSizingImage.h"
#include "controls/ListItemRendererView.h"
#include "controls/VisualPhoto.h"
#include "lists/PlayVideoButton.h"
#include "runtime/display/Image.h"

#include <memory>

namespace halvane {

class Photo;

// One photo in its square cell: a loading image until a rendition is in, then the thumbnail (small
// cells) or the standard rendition with its progress bar (large cells). Videos carry the play
// button (large) or a small marker in the top-right corner; in the strips a new photo gets a white
// frame one pixel wide. Each cell that shows a photo refreshes the photo's likes and comments.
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

    std::string className() const override { return "PhotosListPhotoItemView"; }

protected:
    void validateSize() override;

private:
    void onThumbnailLoaded();
    void onStandardLoaded();
    void showNewPhotoFrame();
    void setVideoMarkVisible(bool value);

    bool showLargePhoto_;
    bool showNewPhotoIndicator_;
    std::shared_ptr<runtime::Image> loading_;
    std::shared_ptr<runtime::Image> newPhotoIndicator_;
    std::shared_ptr<VisualPhoto> thumbnail_;
    std::shared_ptr<VisualPhoto> standard_;
    std::shared_ptr<PlayVideoButton> playButton_;
    std::shared_ptr<AutoSizingImage> playImage_;
    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
