/*
 * Builds the settings for a typed server address and checks that the server and the redirect
 * address can be used for a sign-in.
 */
#include "service/mastodon/MastodonSettings.h"

#include "service/mastodon/ServerAddress.h"
#include "service/v1/InstagramSettings.h"

namespace halvane {

MastodonSettings MastodonSettings::forServer(std::string_view address) {
    MastodonSettings settings;
    const auto normalized = mastodon::ServerAddress::normalize(address);
    // An unusable address is kept as typed, so that validationError() can quote it.
    settings.server = normalized.usable() ? normalized.url : std::string(address);
    return settings;
}

std::optional<std::string> MastodonSettings::validationError() const {
    const auto normalized = mastodon::ServerAddress::normalize(server);
    if (!normalized.usable()) return "server '" + server + "': " + normalized.error;
    // The stored text must already be in normalized form, because url() appends paths to it
    // unchanged.
    if (normalized.url != server) return "server '" + server + "' is not an origin such as https://host";
    const auto redirect = URLOrigin::parse(redirectURL);
    if (redirectURL.empty() || redirectURL.find_first_of(" \t\r\n#") != std::string::npos ||
        redirectURL.find(':') == std::string::npos)
        return "redirect address '" + redirectURL + "' is not an absolute address";
    // Applies where the address parses as an origin; one that does not passes with the checks
    // above.
    if (redirect && redirect->scheme == "http" && !isLoopbackURL(redirectURL))
        return "redirect address '" + redirectURL + "' must use https:// (plain http only on this computer)";
    return std::nullopt;
}

}  // namespace halvane
