#pragma once

#include "runtime/events/Event.h"
#include "service/ServiceError.h"

#include <memory>
#include <string_view>

namespace halvane {

class Photo;
class PhotoStream;

// A stream's notices about its photos.
class PhotoStreamEvent : public runtime::Event {
public:
    static constexpr std::string_view LOAD_PHOTOS_COMPLETE = "loadPhotosComplete";
    static constexpr std::string_view LOAD_PHOTOS_ERROR = "loadPhotosError";
    static constexpr std::string_view PHOTO_DELETED = "photoDeleted";
    // A photo was filed into the stream, wherever it went (a refresh files newer photos first).
    static constexpr std::string_view PHOTO_ADDED = "photoAdded";

    PhotoStreamEvent(std::string_view type, std::shared_ptr<PhotoStream> photoStream,
                     std::shared_ptr<Photo> photo = nullptr, const ServiceError* error = nullptr)
        : Event(type), photoStream(std::move(photoStream)), photo(std::move(photo)), error(error) {}

    std::shared_ptr<PhotoStream> photoStream;
    std::shared_ptr<Photo> photo;
    // The request's failure; it lives only while this event is dispatched.
    const ServiceError* error;
};

}  // namespace halvane
