#pragma once

// The app on a headless stage with a manual clock: its own data folder, an HTTP client on the event
// thread's queue, the stores, and a recording analytics service (which only hears anything when the
// platform says "Android" or "iOS").

#include "app/Constants.h"
#include "controls/MessageBox.h"
#include "runtime/net/HttpClient.h"
#include "runtime/store/EncryptedLocalStore.h"
#include "runtime/store/LocalDatabase.h"
#include "runtime/system/Platform.h"
#include "runtime/web/WebView.h"
#include "service/v1/InstagramSettings.h"
#include "shell/Halvane.h"
#include "shell/MainWindow.h"
#include "support/RecordingAnalyticsService.h"
#include "support/TestApp.h"
#include "support/TestPaths.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace halvane::test {

// A web view that never loads anything: the log-in started at start-up waits on it.
class IdleWebView : public runtime::WebView {
public:
    void load(const std::string&) override {}
    void stop() override {}
    bool rendersPages() const override { return false; }
};

class ShellFixture {
public:
    explicit ShellFixture(std::string manufacturer = "Linux", int width = 320, int height = 480)
        : app(width, height, std::make_unique<runtime::FixedPlatform>(std::move(manufacturer))) {
        // As at a process start: the platform is not known before the app detects it.
        Constants::reset();
    }
    ~ShellFixture() { halvane.reset(); }

    // Nothing is asked of the service: the window's start-up does not go online.
    MainWindowServices services() {
        return {app.app(), http, database, store, InstagramSettings::forBaseURL("http://127.0.0.1:9"),
                [] { return std::shared_ptr<runtime::WebView>(std::make_shared<IdleWebView>()); }, nullptr, std::nullopt, std::nullopt};
    }

    // The app starts; the first frame reports the activation.
    void start(bool firstFrame = true) {
        halvane = std::make_unique<Halvane>(HalvaneOptions{services(), analytics, AnalyticsSettings{}, AppData::systemNow});
        if (firstFrame) app.nextFrame();
    }

    MainWindow& window() { return *halvane->mainWindow(); }

    // Frames until the predicate holds (workers decode the fixed pictures meanwhile).
    bool framesUntil(const std::function<bool()>& done, double timeoutSeconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            app.nextFrame();
        }
        return true;
    }

    TestApp app;
    TempDir dir;
    runtime::HttpClient http{app.app().tasks()};
    std::shared_ptr<runtime::LocalDatabase> database = runtime::LocalDatabase::openInDirectory(dir.path());
    runtime::EncryptedLocalStore store{database};
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    std::unique_ptr<Halvane> halvane;
};

}  // namespace halvane::test
