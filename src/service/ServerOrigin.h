#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvane {

// Scheme, host and port of an http(s) address: two addresses are on the same server exactly when
// their origins are equal.
struct URLOrigin {
    std::string scheme;  // lower case
    std::string host;    // lower case; an IPv6 address keeps its brackets
    int port = 0;        // the scheme's default when none is written

    static std::optional<URLOrigin> parse(std::string_view url);
    bool operator==(const URLOrigin&) const = default;
};

// True for a host that libcurl reaches on this machine without a resolver: "localhost" and literal
// loopback addresses (127.0.0.0/8, ::1, ::ffff:127.x.y.z). Every back end takes plain http only there.
bool isLoopbackHost(const std::string& host);

// True for http(s) addresses whose host is a loopback host.
bool isLoopbackURL(std::string_view url);

}  // namespace halvane
