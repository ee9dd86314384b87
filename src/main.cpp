// The halvane binary: command line → the app on the application loop.
#include "cli/BackendChoice.h"
#include "cli/CommandLine.h"
#include "cli/ScriptPlayer.h"
#include "runtime/Application.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/Log.h"
#include "runtime/display/NativeOverlay.h"
#include "runtime/display/Stage.h"
#include "runtime/net/HttpClient.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/store/DiskCache.h"
#include "runtime/store/EncryptedLocalStore.h"
#include "runtime/store/LocalDatabase.h"
#include "runtime/web/WebViewFactory.h"
#include "runtime/window/Window.h"
#include "service/mastodon/MastodonSettings.h"
#include "service/v1/InstagramSettings.h"
#include "service/WebViewCloseBar.h"
#include "service/WebViewCloseBarOverlay.h"
#include "shell/AppData.h"
#include "shell/Halvane.h"

#ifdef HALVANE_HAVE_PHOTOSERVICE
#include "photoservice/PhotoService.h"
#endif
#ifdef HALVANE_HAVE_MPV
#include "runtime/video/MpvVideoService.h"
#endif
#ifdef HALVANE_HAVE_WEBKIT
#include "runtime/web/WebKitView.h"
#endif

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace halvane::runtime;
using namespace halvane::cli;
using halvane::Halvane;
using halvane::InstagramSettings;

namespace {

constexpr int EXIT_BAD_INPUT = 2;
// In the data folder: the pictures kept between runs.
constexpr const char* IMAGE_CACHE_FOLDER = "image-cache";

// Prints the reason and hands back the exit status, so a caller can report and leave in one return
// statement.
int badInput(const std::string& message) {
    std::fprintf(stderr, "halvane: %s\n", message.c_str());
    return EXIT_BAD_INPUT;
}

// Where a file can be written: an existing, writable folder, and not a folder itself.
std::optional<std::string> whyNotWritable(const std::filesystem::path& file) {
    std::error_code error;
    // A bare name such as "shot.png" has an empty parent path and belongs to the current folder.
    std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    // These overloads take an error_code, so a path that cannot be examined gives false here
    // instead of an exception.
    if (!std::filesystem::is_directory(folder, error)) return "folder " + folder.string() + " does not exist";
    if (std::filesystem::is_directory(file, error)) return file.string() + " is a folder";
    if (access(folder.c_str(), W_OK) != 0) return "folder " + folder.string() + " is not writable";
    // An existing file needs write permission of its own, besides that of its folder; a new file
    // needs only the folder's.
    if (std::filesystem::exists(file, error) && access(file.c_str(), W_OK) != 0)
        return file.string() + " is not writable";
    return std::nullopt;
}

// $XDG_DATA_HOME/halvane, else ~/.local/share/halvane.
std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "halvane";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "halvane";
    return std::filesystem::current_path() / ".halvane";
}

#ifdef HALVANE_HAVE_PHOTOSERVICE
// The stand-in writes its files under the process's umask; like the rest of the data folder they are
// kept to their owner. Files made later sit in a folder only the owner can enter.
void keepToOwner(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_symlink(error)) continue;
        const bool isFolder = it->is_directory(error);
        std::filesystem::permissions(it->path(),
                                     isFolder ? std::filesystem::perms::owner_all
                                              : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     error);
    }
}

// Starts the in-process stand-in with its data in the app's data folder, on the port it had last
// time: the photos the app saved carry the service's addresses, so a new port would orphan them.
// Falls back to a new port, then to a service in memory (another app holds the folder).
std::string startStandIn(halvane::photoservice::PhotoService& standIn, halvane::photoservice::Options options,
                         const std::filesystem::path& dataDir) {
    const auto folder = dataDir / "stand-in-service";
    const auto portFile = folder / "port";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    keepToOwner(folder);
    int lastPort = 0;
    if (std::ifstream in(portFile); in) in >> lastPort;
    if (lastPort < 1024 || lastPort > 65535) lastPort = 0;

    options.dataDir = folder.string();
    std::vector<int> ports;
    if (lastPort != 0) ports.push_back(lastPort);
    ports.push_back(0);
    for (int port : ports) {
        options.port = port;
        try {
            std::string url = standIn.start(options);
            std::ofstream(portFile) << standIn.port() << '\n';
            keepToOwner(folder);
            return url;
        } catch (const std::exception& e) {
            halvane::runtime::log::warning(std::string("stand-in service: ") + e.what());
        }
    }
    options.dataDir.clear();
    options.port = 0;
    return standIn.start(options);
}
#endif

// The hosts of the command line; without them, the stand-in service started in this process.
template <class StandIn>
InstagramSettings serviceSettings(const AppSettings& settings, std::optional<StandIn>& standIn,
                                  const std::filesystem::path& dataDir) {
    InstagramSettings service;
    if (settings.webHost || settings.apiHost) {
        service.webHost = settings.webHost.value_or(settings.apiHost.value_or(""));
        service.apiHost = settings.apiHost.value_or(service.webHost);
    } else {
#ifdef HALVANE_HAVE_PHOTOSERVICE
        halvane::photoservice::Options options;
        if (settings.serviceSeed) options.seed = *settings.serviceSeed;
        if (settings.standInDialect)
            options.dialect = *settings.standInDialect == "pixelfed" ? halvane::photoservice::Dialect::Pixelfed
                                                                     : halvane::photoservice::Dialect::Mastodon;
        // No browser window to sign in with when headless.
        options.autoApprove = settings.headless;
        standIn.emplace();
        service = InstagramSettings::forBaseURL(startStandIn(*standIn, options, dataDir));
#else
        (void)standIn;
        (void)dataDir;
        throw std::runtime_error("no photo service given: use --api-host and --web-host");
#endif
    }
    if (settings.clientId) service.clientID = *settings.clientId;
    if (settings.redirectUrl) service.redirectURL = *settings.redirectUrl;
    return service;
}

// The desktop's toolkits, which only the binary links: WebKit's web views, libmpv's video.
std::unique_ptr<NativeWebViews> nativeWebViews() {
#ifdef HALVANE_HAVE_WEBKIT
    return std::make_unique<WebKitViews>();
#else
    return nullptr;
#endif
}

// How the native web views reach the app's window: its place on the screen, its X11 id, the focus.
WebViewHost webViewHost(Application& app) {
    WebViewHost host;
    host.origin = [&app] {
        auto* window = app.window();
        return window ? Point{double(window->x()), double(window->y())} : Point{};
    };
    host.x11Window = [&app] { return app.window() ? app.window()->x11Window() : 0ul; };
    host.returnFocus = [&app] { app.ownWindowClosed(); };
    host.focusEntered = [&app] { app.activate(); };
    host.focusLeft = [&app] { app.deactivate(); };
    return host;
}

void installVideo([[maybe_unused]] Application& app) {
#ifdef HALVANE_HAVE_MPV
    app.setVideoServiceMaker([](Application& app) {
        MpvVideoService::Options options;
        options.nullAudio = app.isHeadless();
        return std::make_unique<MpvVideoService>(app.tasks(), options);
    });
#endif
}

bool writeTree(const nlohmann::json& tree, const std::filesystem::path& path) {
    std::ofstream out(path);
    out << tree.dump(2) << '\n';
    return bool(out);
}

int run(const AppSettings& settings, std::optional<ScriptPlayer>& script) {
#ifdef HALVANE_HAVE_PHOTOSERVICE
    std::optional<halvane::photoservice::PhotoService> standIn;
#else
    std::optional<int> standIn;
#endif
    const std::filesystem::path dataDir = settings.dataDir.value_or(defaultDataDir());
    auto makeDataDir = [&dataDir] { return LocalDatabase::makePrivateFolder(dataDir); };
    // Without a back end on the command line, the Mastodon-compatible server chosen last is used,
    // so the data folder comes first; hosts given on the command line are checked before anything
    // is written.
    const bool namesBackEnd =
        settings.server || settings.askServer || settings.standInDialect || settings.apiHost || settings.webHost;
    std::shared_ptr<LocalDatabase> database;
    std::optional<std::string> remembered;
    if (!namesBackEnd) {
        if (!makeDataDir()) return badInput("cannot make the data folder " + dataDir.string());
        database = LocalDatabase::openInDirectory(dataDir);
        remembered = halvane::AppData::rememberedServer(database);
    }
    // The stand-in keeps its data in the data folder too.
    const bool usesStandIn = BackendChoice::startsStandIn(settings, remembered);
    if (usesStandIn && !makeDataDir()) return badInput("cannot make the data folder " + dataDir.string());
    const bool usesV1Settings = usesStandIn || settings.apiHost || settings.webHost;
    InstagramSettings service = usesV1Settings ? serviceSettings(settings, standIn, dataDir) : InstagramSettings{};
    if (auto why = usesV1Settings ? service.validationError() : std::nullopt) return badInput(*why);
    BackendChoice backend = BackendChoice::choose(settings, remembered, usesStandIn ? service.apiHost : std::string());
    if (backend.mastodon && !backend.mastodon->server.empty())
        if (auto why = backend.mastodon->validationError()) return badInput(*why);
    if (!makeDataDir()) return badInput("cannot make the data folder " + dataDir.string());
    if (!database) database = LocalDatabase::openInDirectory(dataDir);

    ApplicationOptions options;
    options.width = settings.width;
    options.height = settings.height;
    options.headless = settings.headless;
    options.headlessPicture = GraphicsContext::Backend::Gpu;
    Application app(std::move(options));
    installVideo(app);
    // The app-wide state ends with the run, before the application it was built on.
    struct EndOfRun {
        ~EndOfRun() { AppContext::current().clear(); }
    } endOfRun;

    // The end-of-run outputs show the app as it was last seen in the foreground: the end of the run
    // sends it to the background, which stops its renderer and closes its message boxes. Listening
    // before the app does, this sees each deactivation first.
    std::optional<Bitmap> lastPicture;
    std::optional<nlohmann::json> lastTree;
    auto lastSeen = app.addEventListener(Application::DEACTIVATE, [&] {
        if (settings.screenshot) lastPicture = app.screenshot();
        if (settings.dumpTree) lastTree = app.dumpTree();
    });

    HttpClient http(app.tasks());
    EncryptedLocalStore store(database);
    WebViewFactory webViews(http, settings.headless, nativeWebViews(), webViewHost(app));
    app.setOwnWindowsFocus([&webViews] { return webViews.hasFocus(); });
    auto pumpWebViews = app.addFrameHook([&webViews, &app](double) {
        if (webViews.iterate()) app.requestFrame();
    });
    auto closeBar = std::make_shared<halvane::WebViewCloseBar>(
        settings.headless ? nullptr : std::make_shared<halvane::WebViewCloseBarOverlay>(app.overlay()));
    auto closeBarClicks = app.overlay().addEventListener<NativeClickEvent>(
        NativeClickEvent::CLICK, [&closeBar](NativeClickEvent& click) { closeBar->handleClick(click.stageX(), click.stageY()); });

    // Outlives the app, whose repository asks it for pictures.
    std::optional<DiskCache> imageCache;
    if (settings.imageCacheMegabytes > 0)
        imageCache.emplace(app.tasks(), DiskCache::Options{dataDir / IMAGE_CACHE_FOLDER, settings.imageCacheMegabytes << 20});

    Halvane halvane({{app, http, database, store, service, [&webViews] { return webViews.create(); }, closeBar, std::nullopt,
                      backend.mastodon, imageCache ? &*imageCache : nullptr, backend.serverChoice},
                     nullptr,
                     {},
                     halvane::AppData::systemNow});

    bool limited = settings.frames || settings.seconds;
#ifdef HALVANE_HAVE_PHOTOSERVICE
    if (script && standIn) {
        ScriptPlayer::ServiceControl control;
        control.fault = [&standIn](const std::string& pattern, int status) {
            if (pattern.empty()) {
                standIn->clearFaults();
                return true;
            }
            halvane::photoservice::Fault fault;
            fault.pathPattern = pattern;
            fault.kind = halvane::photoservice::FaultKind::ErrorStatus;
            fault.status = status;
            standIn->addFault(fault);
            return true;
        };
        control.post = [&standIn](const std::string& caption) {
            standIn->postMedia(standIn->demoUserId(), caption);
            return true;
        };
        script->setServiceControl(std::move(control));
    }
#endif
    if (script) script->start(app, !limited);
    app.run({.frames = settings.frames, .seconds = settings.seconds});

    int status = 0;
    if (settings.screenshot) {
        Bitmap picture = lastPicture ? std::move(*lastPicture) : app.screenshot();
        if (picture.isNull() || !picture.savePNG(*settings.screenshot))
            status = badInput("cannot write screenshot " + settings.screenshot->string());
    }
    if (settings.dumpTree && !writeTree(lastTree ? *lastTree : app.dumpTree(), *settings.dumpTree))
        status = badInput("cannot write tree " + settings.dumpTree->string());
    if (script && !script->failures().empty()) status = EXIT_BAD_INPUT;
    return status;
}

}  // namespace

// Everything that can be checked cheaply comes before run: the arguments, then the script, then
// each output path. A mistyped folder therefore ends the program at once and not after a long run.
int main(int argc, char** argv) {
    AppSettings settings;
    try {
        settings = CommandLine::parse(argc, argv);
    } catch (const CommandLineError& error) {
        return badInput(error.what());
    }
    if (settings.showHelp) {
        std::fputs(CommandLine::usage().c_str(), stdout);
        return 0;
    }

    // Loaded here and not in run, because the files the script will write must be known for the
    // check below.
    std::optional<ScriptPlayer> script;
    try {
        if (settings.script) script = ScriptPlayer::load(*settings.script);
    } catch (const ScriptError& error) {
        return badInput(error.what());
    }
    std::vector<std::filesystem::path> outputs = script ? script->outputFiles() : std::vector<std::filesystem::path>{};
    if (settings.screenshot) outputs.push_back(*settings.screenshot);
    if (settings.dumpTree) outputs.push_back(*settings.dumpTree);
    for (auto& file : outputs) {
        if (auto why = whyNotWritable(file)) return badInput("cannot write " + file.string() + ": " + *why);
    }

    try {
        return run(settings, script);
    } catch (const std::exception& error) {
        // The hint is added only when a window was wanted, as a missing display is one cause that
        // --headless avoids.
        std::fprintf(stderr, "halvane: %s%s\n", error.what(), settings.headless ? "" : " (try --headless)");
        return 1;
    }
}
