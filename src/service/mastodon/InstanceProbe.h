#pragma once

#include "runtime/net/HttpClient.h"

#include <chrono>
#include <functional>
#include <string>

namespace halvane::runtime {
struct HttpResponse;
}

namespace halvane::mastodon {

// Asks an address whether a server of the Mastodon client API (Mastodon, Pixelfed) answers there:
// its instance record at /api/v1/instance, as JSON. Redirects are not followed (a login page is no
// server); the request has a deadline, so no answer is waited for longer than that.
class InstanceProbe {
public:
    static constexpr std::chrono::milliseconds DEADLINE{15000};

    enum class Outcome { Server, NotAServer, Unreachable };
    struct Result {
        Outcome outcome = Outcome::Unreachable;
        // One line for the user; empty for a server.
        std::string message;
    };

    explicit InstanceProbe(runtime::HttpClient& http, std::chrono::milliseconds deadline = DEADLINE);

    // Asks `origin` ("https://host"); a probe under way is dropped. `onResult` runs on the event
    // thread, once, unless the probe is cancelled or destroyed first.
    void probe(const std::string& origin, std::function<void(const Result&)> onResult);
    void cancel() { transfer_.cancel(); }
    bool active() const { return transfer_.active(); }

    // What an answer from `origin` says.
    static Result read(const std::string& origin, const runtime::HttpResponse& answer);

private:
    runtime::HttpClient& http_;
    std::chrono::milliseconds deadline_;
    runtime::HttpTransfer transfer_;
};

}  // namespace halvane::mastodon
