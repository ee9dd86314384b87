#pragma once

#include "controls/ListItemRendererView.h"
#include "lists/PhotosListNinePhotosItem.h"
#include "lists/PhotosListPhotoItemView.h"
#include "runtime/core/Geometry.h"
#include "runtime/display/Image.h"

#include <array>
#include <memory>

namespace halvane {

// A page of the nine-photos view: a 3 × 3 grid of thumbnails (with video markers) filling a square
// as wide as the stage, and a loading image in the first free cell while more photos are fetched.
class PhotosListNinePhotosItemView : public ListItemRendererView {
public:
    static constexpr int PHOTOS_PER_PAGE = 9;

    // Once at start-up, from the stage size (the height is not used).
    static void initializeSizes(double stageWidth, double stageHeight);
    static int photoItemSize();
    static int distanceBetweenPhotos();
    // The rectangle of cell index (0 top-left to 8 bottom-right), in page coordinates.
    static runtime::Rectangle getBoundsOfIndex(int index);

    void initialize() override;
    // Shows a page (a std::shared_ptr<PhotosListNinePhotosItem>); anything else is ignored.
    void setData(const std::any& data) override;
    void clear() override;
    // The photo under a point in page coordinates, or null.
    std::shared_ptr<Photo> getPhotoAtPoint(runtime::Point point) const;
    void dispose() override;

    const std::shared_ptr<PhotosListNinePhotosItem>& ninePhotosItem() const { return ninePhotosItem_; }
    const std::array<std::shared_ptr<PhotosListPhotoItemView>, PHOTOS_PER_PAGE>& photoItems() const {
        return photoItems_;
    }
    const std::shared_ptr<runtime::Image>& loadingImage() const { return loadingImage_; }
    int photosCount() const { return photosCount_; }

    std::string className() const override { return "PhotosListNinePhotosItemView"; }

protected:
    void validateSize() override;

private:
    void update();

    std::shared_ptr<PhotosListNinePhotosItem> ninePhotosItem_;
    runtime::Subscription pageUpdates_;
    std::array<std::shared_ptr<PhotosListPhotoItemView>, PHOTOS_PER_PAGE> photoItems_;
    std::shared_ptr<runtime::Image> loadingImage_;
    int photosCount_ = 0;
};

}  // namespace halvane
