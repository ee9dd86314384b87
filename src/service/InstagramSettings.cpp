/*
 * Builds settings from one base address, which becomes the host of both the web pages and the API.
 */
#include "service/InstagramSettings.h"

namespace halvane {

InstagramSettings InstagramSettings::forBaseURL(std::string_view baseURL) {
    InstagramSettings settings;
    settings.webHost = settings.apiHost = std::string(baseURL);
    return settings;
}

std::optional<std::string> InstagramSettings::validationError() const { return std::nullopt; }

bool isLoopbackURL(std::string_view) { return false; }

}  // namespace halvane
