/*
 * Lays out up to nine thumbnails in a grid and maps a point back to the photo in that cell. The
 * cell size and gap are computed once from the stage width and shared through the application
 * context, so initializeSizes must run before a page is laid out. setData subscribes to a page and
 * update fills the cells from the stream's array, again at each page update.
 */
#include "lists/PhotosListNinePhotosItemView.h"

#include "graphics/ImageRepository.h"
#include "model/Photo.h"
#include "runtime/core/AppContext.h"

#include <algorithm>

namespace halvane {
namespace {

struct NinePhotoSizes {
    int photoItemSize = 0;
    int distanceBetweenPhotos = 0;
};

NinePhotoSizes& sizes() { return runtime::AppContext::current().get<NinePhotoSizes>(); }

}  // namespace

// Both values are cut to whole pixels. A stage 375 wide gives photos of 112 and gaps of 9: three
// photos and four gaps take 372, and the 3 pixels left over stay at the right edge.
void PhotosListNinePhotosItemView::initializeSizes(double stageWidth, double) {
    auto& current = sizes();
    current.photoItemSize = static_cast<int>(stageWidth * 0.3);
    current.distanceBetweenPhotos = static_cast<int>((stageWidth - 3 * current.photoItemSize) * 0.25);
}

int PhotosListNinePhotosItemView::photoItemSize() { return sizes().photoItemSize; }
int PhotosListNinePhotosItemView::distanceBetweenPhotos() { return sizes().distanceBetweenPhotos; }

// With photos of 112 and gaps of 9, index 5 is row 1, column 2, so its corner is at x = 9 + 2 ×
// 121 = 251 and y = 9 + 121 = 130.
runtime::Rectangle PhotosListNinePhotosItemView::getBoundsOfIndex(int index) {
    const int s = photoItemSize(), d = distanceBetweenPhotos();
    const int row = index / 3, column = index % 3;
    return {double(d + column * (s + d)), double(d + row * (s + d)), double(s), double(s)};
}

void PhotosListNinePhotosItemView::initialize() {
    ListItemRendererView::initialize();
    for (auto& cell : photoItems_) cell = addChild(std::make_shared<PhotosListPhotoItemView>(false, false));
    loadingImage_ = addChild(std::make_shared<runtime::Image>(ImageRepository::instance().loadingTexture));
    loadingImage_->setVisible(false);
}

void PhotosListNinePhotosItemView::setData(const std::any& data) {
    auto* page = std::any_cast<std::shared_ptr<PhotosListNinePhotosItem>>(&data);
    if (!page || !*page) return;
    // Drops the subscription to the former page before the new one is taken.
    clear();
    ninePhotosItem_ = *page;
    pageUpdates_ = ninePhotosItem_->addEventListener(PhotosListNinePhotosItem::UPDATE, [this] { update(); });
    update();
}

void PhotosListNinePhotosItemView::update() {
    if (!ninePhotosItem_ || !initialized) return;
    const auto& photos = ninePhotosItem_->photos();
    const int n = static_cast<int>(photos.size());
    const int first = ninePhotosItem_->index * PHOTOS_PER_PAGE;
    // The last index is capped at the end of the array. With 20 photos, page 2 starts at 18 and
    // counts 19 - 18 + 1 = 2; page 3 would start at 27, past the end, and counts 0.
    photosCount_ = first > n - 1 ? 0 : std::min(first + PHOTOS_PER_PAGE - 1, n - 1) - first + 1;
    for (int k = 0; k < PHOTOS_PER_PAGE; ++k) {
        if (k < photosCount_) {
            photoItems_[k]->loadPhoto(photos[static_cast<std::size_t>(first + k)]);
        } else {
            // Cells past the last photo (after a deletion) show nothing.
            photoItems_[k]->clear();
        }
    }
    invalidateSize();
    validate();
}

void PhotosListNinePhotosItemView::validateSize() {
    const int s = photoItemSize();
    for (int k = 0; k < PHOTOS_PER_PAGE; ++k) {
        const runtime::Rectangle cell = getBoundsOfIndex(k);
        photoItems_[k]->setExplicitSize(s, s);
        photoItems_[k]->validate();
        photoItems_[k]->setPosition(cell.x, cell.y);
    }
    // The count is below nine here, so it is also the index of the first free cell: with 2 photos
    // the image goes to cell 2.
    const bool loading = ninePhotosItem_ && ninePhotosItem_->showLoadingImage && photosCount_ < PHOTOS_PER_PAGE;
    loadingImage_->setVisible(loading);
    if (loading) {
        const runtime::Rectangle cell = getBoundsOfIndex(photosCount_);
        loadingImage_->readjustSize(s, s);
        loadingImage_->setPosition(cell.x, cell.y);
    }
}

void PhotosListNinePhotosItemView::clear() {
    pageUpdates_.reset();
    ninePhotosItem_.reset();
    photosCount_ = 0;
    // Before initialize the cells and the loading image are still null.
    if (!initialized) return;
    for (auto& cell : photoItems_) cell->clear();
    loadingImage_->setVisible(false);
}

std::shared_ptr<Photo> PhotosListNinePhotosItemView::getPhotoAtPoint(runtime::Point point) const {
    if (!ninePhotosItem_) return nullptr;
    for (int k = 0; k < PHOTOS_PER_PAGE; ++k) {
        if (!getBoundsOfIndex(k).contains(point)) continue;
        const std::size_t at = static_cast<std::size_t>(ninePhotosItem_->index * PHOTOS_PER_PAGE + k);
        const auto& photos = ninePhotosItem_->photos();
        // The array is shared and may have shrunk since the last update, so the index is checked
        // against its present size: cell 4 of page 2 is photo 22, which gives null when there are
        // 20. A point in a gap matches no cell and also gives null.
        return at < photos.size() ? photos[at] : nullptr;
    }
    return nullptr;
}

void PhotosListNinePhotosItemView::dispose() {
    pageUpdates_.reset();
    ninePhotosItem_.reset();
    ListItemRendererView::dispose();
}

}  // namespace halvane
