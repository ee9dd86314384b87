#pragma once

#include "runtime/events/Event.h"
#include "service/ServiceError.h"

#include <memory>
#include <string_view>

namespace halvane {

class Tag;

// A tag's notices about its media count.
class TagEvent : public runtime::Event {
public:
    static constexpr std::string_view DETAILS_LOADED = "detailsLoaded";
    static constexpr std::string_view DETAILS_LOAD_FAILED = "detailsLoadFailed";

    explicit TagEvent(std::string_view type, std::shared_ptr<Tag> tag = nullptr, const ServiceError* error = nullptr)
        : Event(type), tag(std::move(tag)), error(error) {}

    std::shared_ptr<Tag> tag;
    // The request's failure; it lives only while this event is dispatched.
    const ServiceError* error;
};

}  // namespace halvane
