/*
 * Splits an http(s) address into a normalised origin and decides whether its host is this machine.
 * isLoopbackURL() passes the host from URLOrigin::parse() to isLoopbackHost(), which compares
 * names exactly and so relies on the lower case that parse() produces.
 */
#include "service/ServerOrigin.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>

namespace halvane {

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    // Taking unsigned char matters: tolower is undefined for negative values other than EOF.
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

}  // namespace

// Anything that merely looks like a loopback address ("127.0.0.999", "127.1") goes to DNS, which may
// answer with any host; "localhost" libcurl never looks up.
bool isLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr address{};
        if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) != 1) return false;
        return IN6_IS_ADDR_LOOPBACK(&address) || (IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127);
    }
    in_addr address{};
    // inet_pton takes exactly four decimal parts of 0-255, without leading zeros.
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
    // s_addr is in network order, so its first byte in memory is the first part on any machine.
    return reinterpret_cast<const unsigned char*>(&address.s_addr)[0] == 127;
}

std::optional<URLOrigin> URLOrigin::parse(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    URLOrigin origin;
    origin.scheme = lower(url.substr(0, schemeEnd));
    if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
    auto rest = url.substr(schemeEnd + 3);
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return std::nullopt;  // no credentials in our addresses
    std::string_view port;
    // Brackets are handled before the search for a port, because an IPv6 address contains colons
    // itself.
    if (authority.starts_with("[")) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return std::nullopt;
            port = authority.substr(close + 2);
        }
        authority = authority.substr(0, close + 1);
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        port = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) return std::nullopt;
    origin.host = lower(authority);
    if (port.empty()) {
        origin.port = origin.scheme == "https" ? 443 : 80;
    } else {
        // At most five digits reach stoi, so it cannot overflow; 99999 is then refused by the
        // range check.
        if (port.size() > 5 || !std::ranges::all_of(port, [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        origin.port = std::stoi(std::string(port));
        if (origin.port == 0 || origin.port > 65535) return std::nullopt;
    }
    return origin;
}

bool isLoopbackURL(std::string_view url) {
    const auto origin = URLOrigin::parse(url);
    return origin && isLoopbackHost(origin->host);
}

}  // namespace halvane
