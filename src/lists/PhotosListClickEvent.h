#pragma once

#include "runtime/display/DisplayObject.h"
#include "runtime/events/Event.h"

#include <memory>
#include <string_view>

namespace halvane {

class Photo;
class PhotoStream;

// A tap on a cell of a photos list: the list's stream, the photo tapped (none for the stream cell,
// the loading cell or an empty part of a page) and the topmost object of the cell under the finger
// (the photo-stream screen looks at its name).
class PhotosListClickEvent : public runtime::Event {
public:
    static constexpr std::string_view CLICK = "photoListClick";

    PhotosListClickEvent(std::string_view type, std::shared_ptr<PhotoStream> photoStream, std::shared_ptr<Photo> photo,
                         std::shared_ptr<runtime::DisplayObject> clickedObject, bool bubbles = false)
        : Event(type, bubbles),
          photoStream(std::move(photoStream)),
          photo(std::move(photo)),
          clickedObject(std::move(clickedObject)) {}

    std::shared_ptr<PhotoStream> photoStream;
    std::shared_ptr<Photo> photo;
    std::shared_ptr<runtime::DisplayObject> clickedObject;
};

}  // namespace halvane
