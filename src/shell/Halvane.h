#pragma once

#include "app/Analytics.h"
#include "runtime/events/EventDispatcher.h"
#include "shell/AppData.h"
#include "shell/MainWindow.h"

#include <exception>
#include <memory>

namespace halvane::runtime {
class AnalyticsService;
class Application;
}  // namespace halvane::runtime

namespace halvane {

struct HalvaneOptions {
    MainWindowServices services;
    // None (desktop): no analytics at all.
    std::shared_ptr<runtime::AnalyticsService> analyticsService;
    AnalyticsSettings analyticsSettings;
    // The wall clock of the day-of-use count.
    AppData::Now now = AppData::systemNow;
};

// The app itself: it sets up the stage with the main window as its root, creates the earliest
// services, and follows the application's lifecycle: an analytics session and a refresh at each
// activation, the session summary at each deactivation. Every error nothing else caught is shown
// in a message box and reported.
class Halvane {
public:
    // The app of the run, or null.
    static Halvane* instance();

    // Starts the app on the application's stage. The renderer starts with the first activation.
    explicit Halvane(HalvaneOptions options);
    ~Halvane();
    Halvane(const Halvane&) = delete;
    Halvane& operator=(const Halvane&) = delete;

    // Handlers of the application's reports (public so a platform can call them directly).
    void onActivate();
    void onDeactivate();
    void onUncaughtError(std::exception_ptr error);

    bool isActive() const { return isActive_; }
    int activationCount() const { return activationCount_; }
    // Seconds on the application's clock.
    double activationTime() const { return activationTime_; }
    runtime::Application& application() { return application_; }
    const std::shared_ptr<MainWindow>& mainWindow() const { return mainWindow_; }

private:
    void init();
    double now() const;

    runtime::Application& application_;
    HalvaneOptions options_;
    std::shared_ptr<MainWindow> mainWindow_;
    bool isActive_ = false;
    double activationTime_ = 0;
    int activationCount_ = 0;
    runtime::Subscription activate_;
    runtime::Subscription deactivate_;
};

}  // namespace halvane
