#pragma once

#include "photoservice/PhotoService.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/net/HttpClient.h"
#include "service/mastodon/MastodonSettings.h"
#include "shell/MainWindow.h"
#include "support/RecordingAnalyticsService.h"
#include "support/TestApp.h"
#include "support/TestPaths.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::runtime {
class DiskCache;
class EncryptedLocalStore;
class LocalDatabase;
class WebView;
}  // namespace halvane::runtime

namespace halvane {
class Halvane;
class MainWindow;
class User;
}  // namespace halvane

namespace halvane::test {

// The whole app on a headless stage against the stand-in service over loopback: its own data
// folder, the stores on it, headless web views sharing one browser's cookies, and a recording
// analytics service (the platform says "Android", so events are sent). The app can be stopped and
// started again on the same data folder, as a second start of the app.
class RefreshApp {
public:
    // A small seed that signs in on its own (auto-approve).
    static photoservice::Options smallService();

    // A clock of its own (the system's) puts the app on the real loop: Application::run.
    explicit RefreshApp(photoservice::Options options = smallService(), int width = 320, int height = 480,
                        std::shared_ptr<runtime::Clock> clock = nullptr,
                        runtime::GraphicsContext::Backend picture = runtime::GraphicsContext::Backend::Software);
    ~RefreshApp();
    RefreshApp(const RefreshApp&) = delete;
    RefreshApp& operator=(const RefreshApp&) = delete;

    // Starts the app (the first frame activates it); stop() ends it; the data folder stays.
    void start();
    void stop();
    // From the next start on, the app keeps its pictures in the data folder's "image-cache", as the binary does.
    void keepPictures(std::uint64_t capacityBytes = 64 << 20) { pictureCacheBytes_ = capacityBytes; }
    bool running() const { return halvane != nullptr; }

    MainWindow& window();
    std::vector<std::shared_ptr<User>>& users();

    // Frames (one per network answer at most a few ms apart) until the predicate holds.
    bool framesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Frames until a refresh ended after `endsBefore` and none runs.
    bool untilRefreshEnded(int endsBefore, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Calls refresh() and waits for its end.
    bool refresh();
    // Frames until the app is idle (isIdle of RunUntil.h): whatever was under way has ended, so
    // nothing more arrives by itself.
    bool untilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // What the service logged, oldest first, of the requests whose path matches `pattern` fully.
    std::vector<photoservice::RequestRecord> requests(const std::string& pattern) const;
    // Rows the app's database has written so far (a save of the users writes a fixed number).
    long long databaseWrites() const;
    // The text of the open message boxes, oldest first.
    std::vector<std::string> messages() const;
    std::shared_ptr<User> userNamed(std::string_view userName);
    std::shared_ptr<User> userWithID(std::string_view id);

    photoservice::PhotoService service;
    std::string baseURL;
    TestApp app;
    TempDir dir;
    runtime::HttpClient http{app.app().tasks()};
    std::shared_ptr<runtime::LocalDatabase> database;
    std::unique_ptr<runtime::EncryptedLocalStore> store;
    std::shared_ptr<runtime::HttpCookieJar> cookies = std::make_shared<runtime::HttpCookieJar>();
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    // The pictures kept in the data folder: made anew at each start() once keepPictures() was called.
    std::unique_ptr<runtime::DiskCache> imageCache;
    std::unique_ptr<Halvane> halvane;

    // Set: the app uses the Mastodon-compatible back end against the service (started in its
    // Mastodon or Pixelfed dialect).
    std::optional<MastodonSettings> mastodon;
    // Set: the sign-in asks for the server in its server box (with no server in `mastodon`) and
    // after a sign-out.
    std::optional<MainWindowServices::ServerChoice> serverChoice;

    int refreshStarts = 0;
    int refreshEnds = 0;
    int webViewsMade = 0;
    // databaseWrites() when the first cycle of this start began.
    long long writesAtFirstRefreshStart = 0;

private:
    runtime::SubscriptionBag windowEvents_;
    std::uint64_t pictureCacheBytes_ = 0;
};

// Media paths of one user, for faults: "/v1/users/<id>/media/recent/".
std::string mediaPath(const std::string& userID);
inline constexpr const char* ANY_MEDIA_PATH = "/v1/users/[^/]+/media/recent/?";
inline constexpr const char* FOLLOWS_PATH = "/v1/users/[^/]+/follows/?";
inline constexpr const char* FEED_PATH = "/v1/users/self/feed/?";

photoservice::Fault makeFault(std::string pattern, photoservice::FaultKind kind, int latencyMs = 0, int status = 500,
                              int times = -1);
// A fault whose requests wait until the test releases it (PhotoService::releaseFault).
photoservice::Fault heldFault(std::string pattern, photoservice::FaultKind kind, int times = -1);

}  // namespace halvane::test
