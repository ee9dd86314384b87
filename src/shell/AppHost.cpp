/*
 * Builds the surroundings of the app in dependency order and takes them down in a matching order.
 * Settings are resolved first, then the data folder, HTTP client and web views, then the
 * in-process photo service if no host was given, and last the stores, the close bar and Halvane
 * itself. Halvane gets references into these objects, so the host must outlive it.
 */
#include "shell/AppHost.h"

#include "runtime/Application.h"
#include "runtime/EncryptedLocalStore.h"
#include "runtime/HttpClient.h"
#include "runtime/LocalDatabase.h"
#include "runtime/Log.h"
#include "runtime/NativeOverlay.h"
#include "runtime/WebViewFactory.h"
#include "runtime/Window.h"
#include "service/WebViewCloseBar.h"
#include "service/WebViewCloseBarOverlay.h"
#include "shell/Halvane.h"

#ifdef HALVANE_HAVE_PHOTOSERVICE
#include "photoservice/PhotoService.h"
#endif

#include <SDL.h>

#include <cstdlib>
#include <system_error>

namespace halvane {

namespace {

// An environment variable that is set but empty counts as unset, so an empty XDG_DATA_HOME falls
// through to HOME.
std::filesystem::path homeDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "halvane";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "halvane";
    throw AppSettingsError("no data folder: give --data-dir, or set XDG_DATA_HOME or HOME");
}

void makeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // A folder that already exists is no error here. The separate directory test below gives its
    // own message when the path exists as something else.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        throw AppSettingsError("cannot use data folder " + folder.string() + ": " +
                               (error ? error.message() : std::string("not a folder")));
}

}  // namespace

std::filesystem::path AppHost::dataDirectory(const runtime::AppSettings& settings) {
    return settings.dataDir ? *settings.dataDir : homeDataFolder();
}

bool AppHost::usesStandIn(const runtime::AppSettings& settings) { return !settings.apiHost && !settings.webHost; }

InstagramSettings AppHost::instagramSettings(const runtime::AppSettings& settings,
                                             const std::optional<std::string>& standInURL) {
    InstagramSettings result;
    if (usesStandIn(settings)) {
        if (!standInURL) throw AppSettingsError("no photo service: give --api-host and --web-host");
        result = InstagramSettings::forBaseURL(*standInURL);
    } else {
        // One host given serves both: the API and the sign-in pages.
        result.apiHost = settings.apiHost ? *settings.apiHost : *settings.webHost;
        result.webHost = settings.webHost ? *settings.webHost : *settings.apiHost;
        while (result.apiHost.ends_with('/')) result.apiHost.pop_back();
        while (result.webHost.ends_with('/')) result.webHost.pop_back();
    }
    // The client id and redirect address override the defaults in both cases, and the check after
    // them sees the final values.
    if (settings.clientId) result.clientID = *settings.clientId;
    if (settings.redirectUrl) result.redirectURL = *settings.redirectUrl;
    if (auto why = result.validationError()) throw AppSettingsError(*why);
    return result;
}

AppHost::AppHost(runtime::Application& application, const runtime::AppSettings& settings)
    : application_(application), dataDir_(dataDirectory(settings)) {
    // Checked before anything starts, so bad settings cost nothing.
    if (!usesStandIn(settings)) instagramSettings_ = instagramSettings(settings, std::nullopt);
    makeFolder(dataDir_);

    http_ = std::make_unique<runtime::HttpClient>(application.tasks());
    // Web views ask for the window's screen position through this callback whenever they need it,
    // so a moved window is followed. Without a window the origin is 0, 0.
    webViews_ = std::make_unique<runtime::WebViewFactory>(*http_, settings.headless, [&application]() {
        runtime::Point origin{0, 0};
        if (auto* window = application.window()) {
            int x = 0, y = 0;
            SDL_GetWindowPosition(window->sdlWindow(), &x, &y);
            origin = {double(x), double(y)};
        }
        return origin;
    });
    // Gives the web views their turn once per frame. The hook uses webViews_ unchecked, so the
    // subscription must end before the factory is destroyed.
    iterateWebViews_ = application.addFrameHook([this](double) { webViews_->iterate(); });

    if (usesStandIn(settings)) {
#ifdef HALVANE_HAVE_PHOTOSERVICE
        photoservice::Options options;
        options.dataDir = (dataDir_ / STAND_IN_FOLDER).string();
        if (settings.serviceSeed) options.seed = *settings.serviceSeed;
        // Without a page to sign in on, every browser is the demo user who has consented.
        options.autoApprove = !webViews_->usesWebKit();
        options.threads = 16;
        standIn_ = std::make_unique<photoservice::PhotoService>();
        // The service picks its address when it starts, so the settings can be completed only
        // after this call.
        const std::string url = standIn_->start(options);
        runtime::log::debug("Stand-in photo service at " + url);
        if (!options.autoApprove)
            runtime::log::warning("Stand-in photo service: sign in as " + standIn_->demoUserName() +
                                  " (password in halvane-service --help)");
        instagramSettings_ = instagramSettings(settings, url);
#else
        // There is no service to start in this build, so this call throws the error that asks for
        // the two hosts.
        instagramSettings_ = instagramSettings(settings, std::nullopt);
#endif
    }

    database_ = runtime::LocalDatabase::openInDirectory(dataDir_);
    encryptedStore_ = std::make_unique<runtime::EncryptedLocalStore>(database_);

    // The bar under the sign-in page, on the native overlay; it hears the overlay's clicks.
    closeBar_ = std::make_shared<WebViewCloseBar>(std::make_shared<WebViewCloseBarOverlay>(application.overlay()));
    // The listener holds the bar weakly: it does not keep the bar alive, and a click after the bar
    // is gone does nothing.
    overlayClicks_ = application.overlay().addEventListener<runtime::NativeClickEvent>(
        runtime::NativeClickEvent::CLICK, [bar = std::weak_ptr(closeBar_)](runtime::NativeClickEvent& click) {
            if (auto b = bar.lock()) b->handleClick(click.stageX(), click.stageY());
        });

    // The web view maker captures the factory as a plain pointer, and the HTTP client and
    // encrypted store go in by reference. All of them must stay in place until halvane_ is
    // destroyed.
    MainWindowServices services{application,
                                *http_,
                                database_,
                                *encryptedStore_,
                                instagramSettings_,
                                [factory = webViews_.get()] { return factory->create(); },
                                closeBar_,
                                std::nullopt};
    halvane_ = std::make_unique<Halvane>(HalvaneOptions{std::move(services), nullptr, AnalyticsSettings{},
                                                        AppData::systemNow});
}

AppHost::~AppHost() {
    // Halvane goes first because it uses nearly everything below. The click and frame
    // subscriptions follow, while the objects their callbacks reach still exist.
    halvane_.reset();
    overlayClicks_.reset();
    iterateWebViews_.reset();
    // Answers still posted may use the client; they go before it does.
    application_.tasks().drain();
    webViews_.reset();
    http_.reset();
    if (standIn_) standIn_->stop();
}

}  // namespace halvane
