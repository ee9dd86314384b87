#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace halvane::cli {

// What the command line asked for. Unset values take the app's built-in defaults.
struct AppSettings {
    static constexpr int DEFAULT_WIDTH = 540;
    static constexpr int DEFAULT_HEIGHT = 960;
    static constexpr std::uint64_t DEFAULT_IMAGE_CACHE_MB = 256;
    static constexpr std::uint64_t MAX_IMAGE_CACHE_MB = 1u << 20;

    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
    bool headless = false;
    bool showHelp = false;
    // How long the run lasts; without either it lasts until quit (or, with a script, to its end).
    std::optional<long long> frames;
    std::optional<double> seconds;
    // Written when the run ends.
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::filesystem::path> dumpTree;
    std::optional<std::filesystem::path> script;

    std::optional<std::filesystem::path> dataDir;
    std::optional<std::string> apiHost;
    std::optional<std::string> webHost;
    std::optional<std::string> clientId;
    std::optional<std::string> redirectUrl;
    std::optional<std::uint64_t> serviceSeed;
    // A Mastodon-compatible server to sign in to (Mastodon, Pixelfed) in place of the v1 service.
    std::optional<std::string> server;
    // `--server ask`: the sign-in asks for the server in its server box.
    bool askServer = false;
    // The built-in stand-in's Mastodon-compatible dialect: "mastodon" or "pixelfed".
    std::optional<std::string> standInDialect;
    // The pictures kept in the data folder between runs; 0: none kept, none read.
    std::uint64_t imageCacheMegabytes = DEFAULT_IMAGE_CACHE_MB;
};

}  // namespace halvane::cli
