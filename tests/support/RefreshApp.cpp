/*
 * Steps the whole application frame by frame against a photo service that the constructor starts.
 * start() builds the app over the stores, cookies and HTTP client held here, and stop() takes it
 * down while these stay, so a further start() finds the earlier data. The timed waits all go
 * through framesUntil with a predicate of their own. Two window listeners keep the refresh
 * counters that the refresh waits compare. window() and whatever uses it need a start() first.
 */
#include "support/RefreshApp.h"

#include "app/Constants.h"
#include "controls/MessageBox.h"
#include "graphics/FTELabel.h"
#include "model/User.h"
#include "runtime/store/DiskCache.h"
#include "runtime/store/EncryptedLocalStore.h"
#include "runtime/store/LocalDatabase.h"
#include "runtime/system/Platform.h"
#include "runtime/web/HeadlessWebView.h"
#include "shell/Halvane.h"
#include "shell/MainWindow.h"
#include "support/RunUntil.h"

#include <SDL.h>
#include <sqlite3.h>

#include <regex>

namespace halvane::test {

photoservice::Options RefreshApp::smallService() {
    photoservice::Options options;
    options.seedSize.followedAccounts = 12;
    options.seedSize.otherAccounts = 8;
    options.seedSize.posts = 200;
    options.seedSize.ownPosts = 5;
    options.seedSize.days = 30;
    options.threads = 24;
    options.autoApprove = true;
    return options;
}

RefreshApp::RefreshApp(photoservice::Options options, int width, int height, std::shared_ptr<runtime::Clock> clock,
                       runtime::GraphicsContext::Backend picture)
    : app(width, height, std::make_unique<runtime::FixedPlatform>("Android"), std::move(clock), picture) {
    baseURL = service.start(options);
    database = runtime::LocalDatabase::openInDirectory(dir.path());
    store = std::make_unique<runtime::EncryptedLocalStore>(database);
}

RefreshApp::~RefreshApp() {
    stop();
    // Answers still posted may hold objects that use the client.
    app.app().tasks().drain();
}

void RefreshApp::start() {
    // As at a process start: the platform is detected anew.
    Constants::reset();
    // From zero again at each start, so that the first-cycle check in the listener below works
    // after a restart too. webViewsMade is not reset and counts across starts.
    refreshStarts = refreshEnds = 0;
    // Stays null when no capacity was set, and the services then get a null cache pointer.
    imageCache.reset();
    if (pictureCacheBytes_ > 0)
        imageCache = std::make_unique<runtime::DiskCache>(
            app.app().tasks(), runtime::DiskCache::Options{dir.path() / "image-cache", pictureCacheBytes_});
    MainWindowServices services{app.app(),
                                http,
                                database,
                                *store,
                                InstagramSettings::forBaseURL(baseURL),
                                [this] {
                                    // Each view gets the same cookie jar, which outlives stop(),
                                    // so a session held in cookies carries over to later views and
                                    // starts.
                                    ++webViewsMade;
                                    return std::shared_ptr<runtime::WebView>(
                                        std::make_shared<runtime::HeadlessWebView>(http, cookies));
                                },
                                nullptr,
                                std::nullopt,
                                mastodon,
                                imageCache.get(),
                                serverChoice};
    halvane = std::make_unique<Halvane>(HalvaneOptions{std::move(services), analytics, AnalyticsSettings{},
                                                       AppData::systemNow});
    // Both listeners are added before the first frame below, so a refresh set off by that frame is
    // counted.
    windowEvents_ += window().addEventListener(MainWindow::REFRESH_START, [this] {
        // Later cycles leave this value alone. If it is 40 and databaseWrites() gives 55
        // afterwards, 15 rows were written since the first cycle began.
        if (++refreshStarts == 1) writesAtFirstRefreshStart = databaseWrites();
    });
    windowEvents_ += window().addEventListener(MainWindow::REFRESH_END, [this] { ++refreshEnds; });
    app.nextFrame();
}

void RefreshApp::stop() {
    // The order matters: the listeners go while their window still exists, and the app goes before
    // the image cache, to which it was given a bare pointer.
    windowEvents_.clear();
    halvane.reset();
    imageCache.reset();
}

MainWindow& RefreshApp::window() { return *halvane->mainWindow(); }

std::vector<std::shared_ptr<User>>& RefreshApp::users() { return window().users; }

// The predicate is asked before the clock, so one that already holds returns true without a frame,
// and one that the last frame fulfils still counts after the deadline. The time is checked only
// between frames, so a slow frame can overrun it.
bool RefreshApp::framesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Answers wake the loop (the application posts an SDL event for each task).
        if (app.app().tasks().empty()) SDL_WaitEventTimeout(nullptr, 2);
        // The wait above passes null for the event, so SDL leaves it in the queue for this frame.
        app.nextFrame();
    }
    return true;
}

// The count alone is not enough, as another cycle may already have begun. With endsBefore 2, a
// third end while isLoading is set again keeps the wait going.
bool RefreshApp::untilRefreshEnded(int endsBefore, std::chrono::milliseconds timeout) {
    return framesUntil([&] { return refreshEnds > endsBefore && !window().isLoading; }, timeout);
}

bool RefreshApp::untilIdle(std::chrono::milliseconds timeout) {
    return framesUntil([&] { return isIdle(app.app(), http); }, timeout);
}

bool RefreshApp::refresh() {
    // Read before the call: an end that came within refresh() itself would otherwise be taken for
    // an old one and waited for in vain.
    const int before = refreshEnds;
    window().refresh();
    return untilRefreshEnded(before);
}

std::vector<photoservice::RequestRecord> RefreshApp::requests(const std::string& pattern) const {
    const std::regex matcher(pattern);
    std::vector<photoservice::RequestRecord> found;
    for (auto& record : service.requestLog())
        if (std::regex_match(record.path, matcher)) found.push_back(std::move(record));
    return found;
}

// SQLite counts the rows inserted, updated and deleted since the connection was opened, and a
// restart of the app keeps the connection. Compare two readings instead of expecting zero after
// start().
long long RefreshApp::databaseWrites() const { return sqlite3_total_changes64(database->handle()); }

std::vector<std::string> RefreshApp::messages() const {
    std::vector<std::string> texts;
    for (const auto& box : MessageBox::openMessageBoxes()) texts.push_back(box->label()->getText().value_or(""));
    return texts;
}

std::shared_ptr<User> RefreshApp::userNamed(std::string_view userName) {
    for (const auto& user : users())
        if (user->userName == userName) return user;
    return nullptr;
}

std::shared_ptr<User> RefreshApp::userWithID(std::string_view id) {
    for (const auto& user : users())
        if (user->id == id) return user;
    return nullptr;
}

// The result is a regular expression, not a plain path: the final "?" makes the last slash
// optional, and the ID goes in unescaped.
std::string mediaPath(const std::string& userID) { return "/v1/users/" + userID + "/media/recent/?"; }

photoservice::Fault makeFault(std::string pattern, photoservice::FaultKind kind, int latencyMs, int status, int times) {
    photoservice::Fault fault;
    fault.pathPattern = std::move(pattern);
    fault.kind = kind;
    fault.latencyMs = latencyMs;
    fault.status = status;
    fault.times = times;
    return fault;
}

photoservice::Fault heldFault(std::string pattern, photoservice::FaultKind kind, int times) {
    auto fault = makeFault(std::move(pattern), kind, 0, 500, times);
    fault.held = true;
    return fault;
}

}  // namespace halvane::test
