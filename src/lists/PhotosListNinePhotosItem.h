#pragma once

#include "model/PhotoStream.h"
#include "runtime/events/EventDispatcher.h"

#include <memory>
#include <string_view>
#include <vector>

namespace halvane {

// One page of the nine-photos view: photos index × 9 to index × 9 + 8 of the stream's own photo
// array, which every page shares (new or deleted photos show at the page's next update).
class PhotosListNinePhotosItem : public runtime::EventDispatcher {
public:
    // Dispatched by update(); the page views that show the page listen while they show it.
    static constexpr std::string_view UPDATE = "ninePhotosItemUpdate";

    PhotosListNinePhotosItem(std::shared_ptr<PhotoStream> photoStream, int index)
        : photoStream(std::move(photoStream)), index(index) {}

    const std::vector<std::shared_ptr<Photo>>& photos() const { return photoStream->getPhotos(); }
    void update() { dispatchEventWith(UPDATE); }

    std::shared_ptr<PhotoStream> photoStream;
    int index;
    bool showLoadingImage = false;
};

}  // namespace halvane
