#pragma once

#include "runtime/events/Event.h"
#include "service/ServiceError.h"

#include <memory>
#include <string_view>

namespace halvane {

class Photo;

// A photo's notices.
class PhotoEvent : public runtime::Event {
public:
    static constexpr std::string_view DETAILS_LOADED = "detailsLoaded";
    static constexpr std::string_view DETAILS_LOAD_FAILED = "detailsLoadFailed";
    static constexpr std::string_view COMMENTS_LOADED = "commentsLoaded";
    static constexpr std::string_view COMMENTS_LOAD_FAILED = "commentsLoadFailed";
    // The photo was revealed, or another of its media is shown.
    static constexpr std::string_view SHOWN_CHANGED = "shownChanged";

    explicit PhotoEvent(std::string_view type, std::shared_ptr<Photo> photo = nullptr,
                        const ServiceError* error = nullptr)
        : Event(type), photo(std::move(photo)), error(error) {}

    std::shared_ptr<Photo> photo;
    // The request's failure; it lives only while this event is dispatched.
    const ServiceError* error;
};

}  // namespace halvane
