#pragma once

#include "runtime/events/Event.h"

#include <string>

namespace halvane::runtime {

// "locationChanging" (before the web view goes to `location`; preventDefault keeps it from being
// requested) and "locationChange" (the page now shown is at `location`).
class LocationChangeEvent : public Event {
public:
    static constexpr std::string_view LOCATION_CHANGING = "locationChanging";
    static constexpr std::string_view LOCATION_CHANGE = "locationChange";

    LocationChangeEvent(std::string_view type, std::string newLocation) : Event(type), location(std::move(newLocation)) {}

    std::string location;
};

// A page that could not be loaded ("error"): no connection, a refused scheme, too many redirects.
class ErrorEvent : public Event {
public:
    static constexpr std::string_view ERROR = "error";

    ErrorEvent(std::string message, int id = 0) : Event(ERROR), text(std::move(message)), errorID(id) {}

    std::string text;
    int errorID;
};

}  // namespace halvane::runtime
