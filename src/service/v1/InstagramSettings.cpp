#include "service/v1/InstagramSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>

namespace halvane {

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

std::string_view trimTrailingSlashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

// Only what libcurl connects to without asking a resolver: "localhost", which it never looks up,
// and literal loopback addresses. Anything else that merely looks like one ("127.0.0.999",
// "127.1") goes to DNS, which may answer with any host.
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
    return reinterpret_cast<const unsigned char*>(&address.s_addr)[0] == 127;
}

std::optional<std::string> hostError(std::string_view name, const std::string& value) {
    const auto origin = URLOrigin::parse(value);
    if (!origin) return "The " + std::string(name) + " \"" + value + "\" is not an http:// or https:// address.";
    if (origin->scheme != "https" && !isLoopbackHost(origin->host))
        return "The " + std::string(name) + " \"" + value +
               "\" must use https://: the access token travels in every request.";
    return std::nullopt;
}

}  // namespace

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
        if (port.size() > 5 || !std::ranges::all_of(port, [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        origin.port = std::stoi(std::string(port));
        if (origin.port == 0 || origin.port > 65535) return std::nullopt;
    }
    return origin;
}

InstagramSettings InstagramSettings::forBaseURL(std::string_view baseURL) {
    InstagramSettings settings;
    settings.webHost = settings.apiHost = std::string(trimTrailingSlashes(baseURL));
    return settings;
}

std::string InstagramSettings::webURL(std::string_view path) const {
    return std::string(trimTrailingSlashes(webHost)) + std::string(path);
}

std::string InstagramSettings::apiURL(std::string_view path) const {
    return std::string(trimTrailingSlashes(apiHost)) + std::string(path);
}

std::optional<std::string> InstagramSettings::validationError() const {
    if (auto error = hostError("web host", webHost)) return error;
    if (auto error = hostError("API host", apiHost)) return error;
    // ASCII classes: std::isalnum follows the locale.
    const bool clientIDUsable = !clientID.empty() && std::ranges::all_of(clientID, [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == '~';
    });
    if (!clientIDUsable)
        return "The client id \"" + clientID + "\" must be a non-empty text of letters, digits, '-', '_', '.' or '~'.";
    if (!URLOrigin::parse(redirectURL))
        return "The redirect address \"" + redirectURL + "\" is not an http:// or https:// address.";
    return std::nullopt;
}

bool isLoopbackURL(std::string_view url) {
    const auto origin = URLOrigin::parse(url);
    return origin && isLoopbackHost(origin->host);
}

}  // namespace halvane
