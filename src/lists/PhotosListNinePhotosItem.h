#pragma once

#include "model/PhotoStream.h"

#include <functional>
#include <memory>
#include <vector>

namespace halvane {

// One page of the nine-photos view: photos index × 9 to index × 9 + 8 of the stream's own photo
// array, which every page shares (new or deleted photos show at the page's next update).
struct PhotosListNinePhotosItem {
    PhotosListNinePhotosItem(std::shared_ptr<PhotoStream> photoStream, int index)
        : photoStream(std::move(photoStream)), index(index) {}

    const std::vector<std::shared_ptr<Photo>>& photos() const { return photoStream->getPhotos(); }
    void update() {
        if (onUpdate) onUpdate();
    }

    std::shared_ptr<PhotoStream> photoStream;
    int index;
    bool showLoadingImage = false;
    // Set by the page view that shows the page.
    std::function<void()> onUpdate;
};

}  // namespace halvane
