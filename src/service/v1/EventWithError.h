#pragma once

#include "service/ServiceError.h"

#include <memory>

namespace halvane {

// Passes an underlying failure notice on (the HTTP loader's or the web view's), with what it means
// in the app's terms.
class EventWithError : public ServiceErrorEvent {
public:
    EventWithError(std::string_view type, std::shared_ptr<runtime::Event> errorEvent, ServiceError error)
        : ServiceErrorEvent(type, std::move(error)), errorEvent(std::move(errorEvent)) {}

    std::shared_ptr<runtime::Event> errorEvent;
};

}  // namespace halvane
