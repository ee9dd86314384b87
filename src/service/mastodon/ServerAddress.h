#pragma once

#include <string>
#include <string_view>

namespace halvane::mastodon {

// What the user typed in the sign-in's server box, as the server's origin: "pixelfed.social" is
// https://pixelfed.social. Spaces around it and trailing slashes go, the host is lower-cased, a
// default port is dropped, and an explicit https:// (or http:// to this computer) is kept. Refused,
// each with one line saying why: nothing typed, spaces inside, another scheme, plain http to any
// other host, a path, a query, a fragment, a user name, a bad host or port.
struct ServerAddress {
    std::string url;    // "https://host" or "https://host:port"; empty when refused
    std::string error;  // empty when usable

    bool usable() const { return error.empty(); }

    static ServerAddress normalize(std::string_view typed);
};

}  // namespace halvane::mastodon
