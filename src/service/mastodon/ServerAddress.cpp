/*
 * Turns what the user typed into an origin, or into one message saying what is wrong. The text is
 * peeled from the outside in: blanks, scheme, trailing slashes, then host and port, and the first
 * check to fail ends the work. The address is rebuilt from the checked pieces rather than copied,
 * so different spellings of one server give the same url.
 */
#include "service/mastodon/ServerAddress.h"

#include "service/v1/InstagramSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

namespace halvane::mastodon {
namespace {

// DNS limits for a whole name and for one part between dots.
constexpr std::size_t LONGEST_HOST = 253, LONGEST_LABEL = 63;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string lowered(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), lower);
    return out;
}

ServerAddress refused(std::string message) { return {"", std::move(message)}; }

// Expects a lower-cased host, since capitals are refused. Each round checks the label before the
// next dot; a leading, doubled or trailing dot makes an empty label and fails.
bool isHostName(std::string_view host) {
    if (host.empty() || host.size() > LONGEST_HOST) return false;
    while (true) {
        const auto dot = host.find('.');
        const auto label = host.substr(0, dot);
        if (label.empty() || label.size() > LONGEST_LABEL || label.front() == '-' || label.back() == '-') return false;
        if (!std::ranges::all_of(label,
                                 [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }))
            return false;
        if (dot == std::string_view::npos) return true;
        host.remove_prefix(dot + 1);
    }
}

bool isIPv6Literal(const std::string& host) {
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
    in6_addr address{};
    return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) == 1;
}

}  // namespace

ServerAddress ServerAddress::normalize(std::string_view typed) {
    while (!typed.empty() && isSpace(typed.front())) typed.remove_prefix(1);
    while (!typed.empty() && isSpace(typed.back())) typed.remove_suffix(1);
    if (typed.empty()) return refused("Enter your server's address, for example pixelfed.social.");
    // Control characters are refused here too, including a zero byte, which would cut the text
    // short for inet_pton.
    if (std::ranges::any_of(typed, [](char c) { return isSpace(c) || static_cast<unsigned char>(c) < 0x20; }))
        return refused("A server's address has no spaces in it.");

    std::string scheme = "https";
    std::string_view rest = typed;
    if (const auto separator = typed.find("://"); separator != std::string_view::npos) {
        scheme = lowered(typed.substr(0, separator));
        if (scheme != "https" && scheme != "http") return refused("Use an https:// address for your server.");
        rest = typed.substr(separator + 3);
    }
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    // Trailing slashes are gone by now, so a '/' found here has something after it.
    if (const auto at = rest.find_first_of("/?#"); at != std::string_view::npos) {
        if (rest[at] == '/') return refused("Enter only the server's address, without a path after it.");
        if (rest[at] == '?') return refused("Enter only the server's address, without a query after it.");
        return refused("Enter only the server's address, without a '#' part after it.");
    }
    // Comes before the port split: otherwise "name:word@host" would be taken for a host "name"
    // with a bad port.
    if (rest.find('@') != std::string_view::npos)
        return refused(
            "Enter the server's address alone, without a user name (pixelfed.social, not name@pixelfed.social).");

    std::string_view hostPart = rest, portPart;
    bool hasPort = false;
    // An IPv6 address has colons of its own, so the port is looked for only after the bracket:
    // "[::1]:8080" splits into "[::1]" and "8080".
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) return refused("The server's address is not a valid host name.");
        hostPart = rest.substr(0, close + 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') return refused("The server's address is not a valid host name.");
            portPart = rest.substr(close + 2);
            hasPort = true;
        }
    } else if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        hostPart = rest.substr(0, colon);
        portPart = rest.substr(colon + 1);
        hasPort = true;
    }
    const std::string host = lowered(hostPart);
    if (!(host.starts_with('[') ? isIPv6Literal(host) : isHostName(host)))
        return refused("The server's address may hold only letters a-z, digits, dots and dashes.");

    std::string url = scheme + "://" + host;
    if (hasPort) {
        // At most five digits keeps stoi within int. Anything else becomes 0 and fails the range
        // check below, as does a colon with nothing after it.
        const bool digits = !portPart.empty() && portPart.size() <= 5 &&
                            std::ranges::all_of(portPart, [](char c) { return c >= '0' && c <= '9'; });
        const int port = digits ? std::stoi(std::string(portPart)) : 0;
        if (port < 1 || port > 65535) return refused("The server's port must be a number from 1 to 65535.");
        // Going through a number drops leading zeros: "0443" under https is 443 and is left out.
        if (port != (scheme == "https" ? 443 : 80)) url += ":" + std::to_string(port);
    }
    if (scheme == "http" && !isLoopbackURL(url))
        return refused("Use https:// for your server: plain http:// is only for a server on this computer.");
    return {std::move(url), ""};
}

}  // namespace halvane::mastodon
