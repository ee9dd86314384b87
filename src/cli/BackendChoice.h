#pragma once

#include "cli/AppSettings.h"
#include "service/mastodon/MastodonSettings.h"
#include "shell/MainWindow.h"

#include <optional>
#include <string>

namespace halvane::cli {

// Which back end a start uses: the command line's, else the Mastodon-compatible server remembered
// from before (AppData::rememberedServer), else the v1 service.
struct BackendChoice {
    // None: the v1 API.
    std::optional<MastodonSettings> mastodon;
    // Set: the server box asks for the server (when `mastodon` names none) and after sign-outs.
    std::optional<MainWindowServices::ServerChoice> serverChoice;

    // Whether the in-process stand-in starts (to be given as `standInURL` below).
    static bool startsStandIn(const AppSettings& settings, const std::optional<std::string>& remembered);
    // `standInURL`: the in-process stand-in's address, when it runs.
    static BackendChoice choose(const AppSettings& settings, const std::optional<std::string>& remembered,
                                const std::string& standInURL);
};

}  // namespace halvane::cli
