#pragma once

#include "runtime/AppSettings.h"
#include "runtime/EventDispatcher.h"
#include "service/InstagramSettings.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace halvane::photoservice {
class PhotoService;
}

namespace halvane::runtime {
class Application;
class EncryptedLocalStore;
class HttpClient;
class LocalDatabase;
class WebViewFactory;
}  // namespace halvane::runtime

namespace halvane {

class Halvane;
class WebViewCloseBar;

// Settings the app cannot run with; the message is one line for the user.
class AppSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Everything a run of the app needs around `Halvane`, built from the command line: the data folder
// with its stores, the HTTP client, the web views, the close bar on the native overlay, and the photo
// service. Without a host on the command line the stand-in service runs in-process on an ephemeral
// loopback port, keeping its data in the data folder; in a run that cannot show the sign-in page
// (headless, or no WebKit) it approves every browser as the demo user.
class AppHost {
public:
    static constexpr const char* STAND_IN_FOLDER = "stand-in-service";

    // Throws AppSettingsError for settings that cannot be used, std::exception when the stand-in
    // cannot start.
    AppHost(runtime::Application& application, const runtime::AppSettings& settings);
    ~AppHost();
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;

    // --data-dir, else $XDG_DATA_HOME/halvane, else ~/.local/share/halvane.
    static std::filesystem::path dataDirectory(const runtime::AppSettings& settings);
    // The service settings from the command line; with no host given, both hosts are `standInURL`.
    // Throws AppSettingsError for settings that are not usable.
    static InstagramSettings instagramSettings(const runtime::AppSettings& settings,
                                               const std::optional<std::string>& standInURL);
    // No host given on the command line: the stand-in runs in-process.
    static bool usesStandIn(const runtime::AppSettings& settings);

    Halvane& halvane() { return *halvane_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // Null when the command line named the service.
    photoservice::PhotoService* standIn() const { return standIn_.get(); }
    const InstagramSettings& settings() const { return instagramSettings_; }

private:
    runtime::Application& application_;
    std::filesystem::path dataDir_;
    // Before the client, so it stops after the client's connections are gone.
    std::unique_ptr<photoservice::PhotoService> standIn_;
    InstagramSettings instagramSettings_;
    std::unique_ptr<runtime::HttpClient> http_;
    std::shared_ptr<runtime::LocalDatabase> database_;
    std::unique_ptr<runtime::EncryptedLocalStore> encryptedStore_;
    std::unique_ptr<runtime::WebViewFactory> webViews_;
    std::shared_ptr<WebViewCloseBar> closeBar_;
    runtime::Subscription iterateWebViews_;
    runtime::Subscription overlayClicks_;
    std::unique_ptr<Halvane> halvane_;
};

}  // namespace halvane
