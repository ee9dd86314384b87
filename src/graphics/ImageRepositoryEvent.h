#pragma once

#include "runtime/events/Event.h"

#include <string>
#include <string_view>

namespace halvane {

class ImageRepositoryEvent : public runtime::Event {
public:
    // The image host says the image no longer exists.
    static constexpr std::string_view PHOTO_DELETED = "ImageDeleted";

    ImageRepositoryEvent(std::string_view type, std::string url) : Event(type), photoURL(std::move(url)) {}

    std::string photoURL;
};

}  // namespace halvane
