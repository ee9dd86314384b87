#pragma once

#include "runtime/events/Event.h"

#include <memory>

namespace halvane {

// Passes an underlying failure notice on (the HTTP loader's or the web view's).
class EventWithError : public runtime::Event {
public:
    EventWithError(std::string_view type, std::shared_ptr<runtime::Event> errorEvent)
        : Event(type), errorEvent(std::move(errorEvent)) {}

    std::shared_ptr<runtime::Event> errorEvent;
};

}  // namespace halvane
