#include "service/v1/InstagramSettings.h"

#include <algorithm>
#include <cctype>

namespace halvane {

namespace {

std::string_view trimTrailingSlashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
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


}  // namespace halvane
