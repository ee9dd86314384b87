#pragma once

#include "runtime/events/Event.h"

#include <cstdint>
#include <string>

namespace halvane::runtime {

// Bytes received so far of a download; bytesTotal is 0 while the size is unknown.
class ProgressEvent : public Event {
public:
    static constexpr std::string_view PROGRESS = "progress";

    ProgressEvent(std::uint64_t loaded, std::uint64_t total)
        : Event(PROGRESS), bytesLoaded(loaded), bytesTotal(total) {}

    std::uint64_t bytesLoaded;
    std::uint64_t bytesTotal;
};

// A request that failed: no connection, a time-out, a body over the limit, or an HTTP status of 400
// or more (then `status` is that status and the loader's body stays readable).
class IOErrorEvent : public Event {
public:
    static constexpr std::string_view IO_ERROR = "ioError";

    IOErrorEvent(std::string message, int httpStatus)
        : Event(IO_ERROR), text(std::move(message)), status(httpStatus) {}

    std::string text;
    int status;
};

}  // namespace halvane::runtime
