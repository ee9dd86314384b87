#pragma once

#include "controls/ScrollingManager.h"
#include "lists/ListBase.h"
#include "runtime/core/Geometry.h"

#include <memory>
#include <optional>

namespace halvane {

class Photo;
class PhotoStream;

// One stream as a horizontal row of square cells, as high as the list: the stream cell, then the
// photos newest first (or pages of nine in the nine view), and a loading cell while more photos
// are fetched. Scrolling to the very end of a row fetches the next page. A tap on a cell dispatches
// PhotosListClickEvent "photoListClick".
//
// Small lists run inside the strips of the main screen (thumbnails, new-photo frames); large ones
// fill the photo-stream screen (standard renditions, play buttons, and the nine view).
class PhotosList : public ListBase {
public:
    static constexpr std::string_view LOADING_ITEM = "Loading";
    // How far a touch moves before it drags the row, in inches.
    static constexpr double MINIMUM_DRAG_DISTANCE = 0.08;

    explicit PhotosList(bool isLargeList = false, bool ninePhotosView = false);
    ~PhotosList() override;

    // Shows a stream, replacing whatever was shown.
    void loadPhotoStream(const std::shared_ptr<PhotoStream>& photoStream);
    // Asks the stream for its next page and shows the loading cell.
    void fetchMorePhotos();
    // Jumps so that the cell (or page) holding the photo starts at the left edge.
    void scrollToPhoto(const std::shared_ptr<Photo>& photo);
    // The photo's cell within its page of nine, in page coordinates; none when the stream does not
    // hold the photo.
    std::optional<runtime::Rectangle> getPhotoBounds(const std::shared_ptr<Photo>& photo) const;
    void deletePhoto(const std::shared_ptr<Photo>& photo);
    void resize(double width, double height) { setSize(width, height); }
    // Empties the list and stops listening to the stream.
    void clearList();
    // From the renderers.
    void onItemClick(std::shared_ptr<Photo> photo, std::shared_ptr<runtime::DisplayObject> clickedObject);

    std::shared_ptr<PhotoStream> photoStream;
    bool ninePhotosView;
    int willScrollToPosition = 0;

    bool isLargeList() const { return isLargeList_; }
    bool isLoadingPhotos() const { return isLoadingPhotos_; }
    bool addedPageForLoadingImage() const { return addedPageForLoadingImage_; }
    const std::shared_ptr<runtime::ListCollection>& items() const { return items_; }

    void dispose() override;
    std::string className() const override { return "PhotosList"; }

private:
    void buildCollection();
    void listenToStream();
    void addLoadingIndication();
    void removeLoadingIndication();
    void onLoadPhotosComplete();
    void onPhotoAdded(const std::shared_ptr<Photo>& photo);
    // Redraws every page and adds those the photos now fill: any insertion shifts every page.
    void updatePages();
    void onLoadPhotosError();
    void onScroll();
    void onScrollStart();
    void onScrollComplete();
    int pageCount() const;

    bool isLargeList_;
    bool isLoadingPhotos_ = false;
    bool addedPageForLoadingImage_ = false;
    // Raised while this list scrolls; lowered when it comes to rest, its touch ends or it goes.
    ScrollingManager::Hold scrolling_;
    std::shared_ptr<runtime::ListCollection> items_ = std::make_shared<runtime::ListCollection>();
    runtime::ItemRendererFactory customItemRendererFactory_;
    runtime::SubscriptionBag streamSubscriptions_;
    runtime::SubscriptionBag basicDataSubscriptions_;
    runtime::SubscriptionBag ownSubscriptions_;
};

}  // namespace halvane
