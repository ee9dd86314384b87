#include "cli/BackendChoice.h"

#include "service/mastodon/ServerAddress.h"

namespace halvane::cli {
namespace {

bool namesBackEnd(const AppSettings& settings) {
    return settings.server || settings.askServer || settings.standInDialect || settings.apiHost || settings.webHost;
}

// A server that names none is asked for.
MastodonSettings asking() {
    MastodonSettings settings;
    settings.server.clear();
    return settings;
}

}  // namespace

bool BackendChoice::startsStandIn(const AppSettings& settings, const std::optional<std::string>& remembered) {
    if (settings.standInDialect) return true;
    if (settings.server || settings.askServer || settings.apiHost || settings.webHost) return false;
    return !remembered;
}

BackendChoice BackendChoice::choose(const AppSettings& settings, const std::optional<std::string>& remembered,
                                    const std::string& standInURL) {
    BackendChoice choice;
    if (settings.server) {
        choice.mastodon = MastodonSettings::forServer(*settings.server);
        choice.serverChoice.emplace();
    } else if (settings.askServer) {
        choice.mastodon = asking();
        // The in-process stand-in's address changes from run to run: it is offered, never kept.
        choice.serverChoice = MainWindowServices::ServerChoice{settings.standInDialect ? standInURL : "",
                                                               !settings.standInDialect};
    } else if (settings.standInDialect) {
        choice.mastodon = MastodonSettings::forServer(standInURL);
    } else if (!namesBackEnd(settings) && remembered) {
        // A stored address that is not an origin (a damaged store) is asked for again.
        const auto address = mastodon::ServerAddress::normalize(*remembered);
        choice.mastodon = address.usable() && address.url == *remembered ? MastodonSettings::forServer(address.url)
                                                                          : asking();
        choice.serverChoice.emplace();
    }
    if (choice.mastodon && settings.redirectUrl) choice.mastodon->redirectURL = *settings.redirectUrl;
    return choice;
}

}  // namespace halvane::cli
