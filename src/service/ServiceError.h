#pragma once

#include "runtime/events/Event.h"

#include <optional>
#include <string>
#include <string_view>

namespace halvane {

// Why a request to the photo service failed, in the app's terms: each back end sorts its own
// failures (status codes, error bodies, dropped connections) into these kinds.
struct ServiceError {
    enum class Kind {
        Network,        // no answer: no connection, a dropped one, a time-out
        TokenRejected,  // the service no longer takes the session's token
        RateLimited,    // too many requests; retryAtMs says when to go on, when the service said
        NotFound,       // no such account, post or tag
        NotAllowed,     // the account or post is private to the session
        BadAnswer,      // an answer that is not what was asked for, or pages that never end
        Server,         // the service answered with another error, or only part of the answer
    };

    Kind kind = Kind::Server;
    int status = 0;           // the HTTP status, 0 without an answer
    std::string message;      // the service's or the transport's own words
    std::string code;         // the service's name of the error, when it gives one
    std::optional<double> retryAtMs;  // milliseconds since 1970 UTC
    // One line for the analytics: what failed and why, never the address (it may carry the token).
    std::string report;
};

// A failure of the session (log-in, log-out, the web view) as the back end announces it.
class ServiceErrorEvent : public runtime::Event {
public:
    ServiceErrorEvent(std::string_view type, ServiceError error) : Event(type), error(std::move(error)) {}

    ServiceError error;
};

}  // namespace halvane
