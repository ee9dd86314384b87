#pragma once

#include "service/ServerOrigin.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace halvane {

// Where the photo service lives and how the app is registered with it. The defaults name the app's
// registration at the stand-in service; the hosts are filled in at start-up (the in-process stand-in's
// address, or the command line).
struct InstagramSettings {
    static constexpr std::string_view DEFAULT_CLIENT_ID = "8f14e45fceea167a5a36dedd4bea2543";
    static constexpr std::string_view DEFAULT_REDIRECT_URL = "https://halvane.example/oauth/callback";

    std::string webHost;   // serves the authorisation and logout pages, e.g. "https://service.example"
    std::string apiHost;   // serves /v1/...
    std::string clientID{DEFAULT_CLIENT_ID};
    std::string redirectURL{DEFAULT_REDIRECT_URL};
    // The longest one API request may take, however steadily its answer trickles in.
    std::chrono::milliseconds apiRequestDeadline{60000};

    // Both hosts set to one base address (the stand-in serves web, API and images on one port).
    static InstagramSettings forBaseURL(std::string_view baseURL);

    // An address on the web or API host; path begins with "/".
    std::string webURL(std::string_view path) const;
    std::string apiURL(std::string_view path) const;

    // A message for the first setting that cannot be used, or nothing when all are usable. A host
    // that is not loopback must use https: the access token travels in every request.
    std::optional<std::string> validationError() const;
};

}  // namespace halvane
