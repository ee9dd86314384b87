#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace halvane {

// Which Mastodon-compatible server (Mastodon, Pixelfed and others of that client API) the app signs
// in to, and how it registers there.
struct MastodonSettings {
    static constexpr std::string_view CLIENT_NAME = "Halvane";
    static constexpr std::string_view SCOPES = "read write follow";
    static constexpr std::string_view DEFAULT_REDIRECT_URL = "https://halvane.example/oauth/callback";

    // The server's origin: "https://host" or "https://host:port" (plain http on loopback only).
    std::string server;
    std::string redirectURL{DEFAULT_REDIRECT_URL};
    // The longest one API request may take, however steadily its answer trickles in.
    std::chrono::milliseconds requestDeadline{60000};
    // A feed the server is rebuilding (206) is asked again this often, this many times.
    double partialRetryDelayMs = 3000;
    int partialRetries = 5;

    // The settings for an address as the user or the command line gave it ("pixelfed.social",
    // "https://host/"); the error says why it cannot be used.
    static MastodonSettings forServer(std::string_view address);

    std::string url(std::string_view path) const { return server + std::string(path); }
    // A message for the first setting that cannot be used, or nothing when all are usable.
    std::optional<std::string> validationError() const;
};

}  // namespace halvane
