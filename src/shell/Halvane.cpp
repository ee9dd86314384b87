/*
 * Ties one run of the app to the platform application. Construction publishes the instance, starts
 * analytics, installs the handler for uncaught errors and puts the main window on the stage; the
 * renderer then waits for an activation. Activation and deactivation bracket a session: the first
 * zeroes the usage counters held by the views and the image repository, the second reads them into
 * two summary events before it ends the session and stops the renderer. Destruction first cuts the
 * callbacks that point back here, then takes down the window, and only then the data and analytics
 * singletons.
 */
#include "SearchView/SearchView.h"
#include "screens/UsersAndTagsView.h"
#include "shell/Halvane.h"

#include "PhotoStreamView/PhotoStreamView.h"

#include "app/Constants.h"
#include "controls/MessageBox.h"
#include "graphics/ImageRepository.h"
#include "runtime/Application.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/Log.h"
#include "runtime/display/Stage.h"
#include "runtime/render/Renderer.h"
#include "video/VideoControl.h"

#include <system_error>

namespace halvane {

namespace {

// The app of the run, while it lives.
struct CurrentHalvane {
    Halvane* app = nullptr;
};

// Hands out a reference to the stored pointer, so assigning to the result sets or clears the
// current app.
Halvane*& theInstance() { return runtime::AppContext::current().get<CurrentHalvane>().app; }

// C++ errors carry no number of their own; system errors carry their code.
int errorID(std::exception_ptr error) {
    // An exception_ptr can only be inspected by rethrowing it, and a null one must not be
    // rethrown, so null falls through to 0. A system_error with code 2 gives 2, a plain
    // runtime_error gives 0.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::system_error& e) {
        return e.code().value();
    } catch (...) {
    }
    return 0;
}

}  // namespace

Halvane* Halvane::instance() {
    const auto* current = runtime::AppContext::current().find<CurrentHalvane>();
    return current ? current->app : nullptr;
}

// application_ is declared before options_, so the reference is taken from the parameter before
// the move empties it.
Halvane::Halvane(HalvaneOptions options)
    : application_(options.services.application), options_(std::move(options)) {
    // Set before the rest of the start-up, so that code called from init() already finds the app
    // through instance().
    theInstance() = this;
    // Before anything else can fail.
    Analytics::initInstance(options_.analyticsService, options_.analyticsSettings);
    application_.setUncaughtErrorHandler([this](std::exception_ptr error) { onUncaughtError(error); });
    // The application's stage exists from the start.
    init();
}

Halvane::~Halvane() {
    // The handler and both subscriptions capture this, so they go before any member is torn down.
    application_.setUncaughtErrorHandler(nullptr);
    activate_.reset();
    deactivate_.reset();
    MessageBox::closeOpenMessageBoxes();
    MessageBox::setStage(nullptr);
    // The window goes while AppData and Analytics still exist, because its teardown may run code
    // that reaches for them.
    if (mainWindow_) mainWindow_->removeFromParent(true);
    mainWindow_.reset();
    AppData::resetInstance();
    Analytics::resetInstance();
    // If a newer app has taken the slot, its entry is left alone.
    if (instance() == this) theInstance() = nullptr;
}

double Halvane::now() const { return application_.clock().now(); }

void Halvane::init() {
    isActive_ = false;
    activate_ = application_.addEventListener(runtime::Application::ACTIVATE, [this] { onActivate(); });
    deactivate_ = application_.addEventListener(runtime::Application::DEACTIVATE, [this] { onDeactivate(); });
    Constants::init(application_.platform().deviceManufacturer());
    // The desktop's graphics context is never lost: there is nothing to rebuild.
    auto& stage = application_.stage();
    stage.setColor(0x000000);
    // The window keeps its portrait size and orientation for the whole run; there is no
    // orientation to hold.
    MessageBox::setStage(application_.stagePointer());
    mainWindow_ = std::make_shared<MainWindow>(options_.services);
    stage.addChild(mainWindow_);
    // Only an activation starts the renderer.
    application_.renderer().stop();
    // Gives a deactivation that arrives before any activation a start time to measure from,
    // instead of 0.
    activationTime_ = now();
    AppData::initInstance(options_.services.database, options_.now);
    // On iOS the start itself counts as the first activation. An ACTIVATE event that follows finds
    // isActive_ set and does nothing.
    if (Constants::isIOS) onActivate();
}

void Halvane::onActivate() {
    // A repeated activation must not zero the counters or open a second session in the middle of a
    // running one.
    if (isActive_) return;
    Analytics::instance().startSession();
    activationTime_ = now();
    ++activationCount_;
    if (ImageRepository::hasInstance()) {
        auto& images = ImageRepository::instance();
        images.loadedSmallBitmapsCount = 0;
        images.loadedLargeBitmapsCount = 0;
    }
    PhotoStreamView::viewsCount = 0;
    PhotoStreamView::videoViewsCount = 0;
    PhotoStreamView::likesCount = 0;
    PhotoStreamView::nineViewUsagesCount = 0;
    SearchView::searchCount = 0;
    UsersAndTagsView::viewsCount = 0;
    // While a video is loaded the renderer stays stopped; the player starts it when it closes.
    if (!VideoControl::isAnyVideoLoaded()) application_.renderer().start();
    if (auto* window = MainWindow::instance()) window->onActivate();
    // Set last: if a step above throws, the app still counts as inactive and the next activation
    // runs in full.
    isActive_ = true;
}

void Halvane::onDeactivate() {
    isActive_ = false;
    // Counts whose holder does not exist are reported as 0.
    int smallImages = 0;
    int largeImages = 0;
    if (ImageRepository::hasInstance()) {
        auto& images = ImageRepository::instance();
        smallImages = images.loadedSmallBitmapsCount;
        largeImages = images.loadedLargeBitmapsCount;
    }
    const auto* window = MainWindow::instance();
    const int usersCount = window ? int(window->users.size()) : 0;
    const int usedDays = AppData::hasInstance() ? AppData::instance().usedDaysCount : 0;
    const int photoStreamViews = PhotoStreamView::viewsCount, videoViews = PhotoStreamView::videoViewsCount;
    const int likes = PhotoStreamView::likesCount, nineViewUsages = PhotoStreamView::nineViewUsagesCount;
    const int usersAndTagsViews = UsersAndTagsView::viewsCount, searches = SearchView::searchCount;

    auto& analytics = Analytics::instance();
    // UsageTime is cut to whole seconds: activated at 10.0 and left at 75.9, it reports 65.
    analytics.logEvent("SessionSummary1", {{"UsedDaysCount", usedDays},
                                           {"ActivationCount", activationCount_},
                                           {"UsageTime", static_cast<long long>(now() - activationTime_)},
                                           {"UsersCount", usersCount},
                                           {"LoadedSmallImagesCount", smallImages},
                                           {"LoadedLargeImagesCount", largeImages},
                                           {"PhotoStreamViewsCount", photoStreamViews},
                                           {"VideoViewsCount", videoViews},
                                           {"LikesCount", likes},
                                           {"NineViewUsagesCount", nineViewUsages}});
    analytics.logEvent("SessionSummary2", {{"UsersAndTagsViewsCount", usersAndTagsViews}, {"SearchCount", searches}});
    // Both summaries are logged before this call, while their session is still open.
    analytics.stopSession();
    MessageBox::closeOpenMessageBoxes();
    application_.renderer().stop();
}

void Halvane::onUncaughtError(std::exception_ptr error) {
    const int id = errorID(error);
    // The same text goes to the log, the message box and the analytics event, so a report can be
    // matched with what the user saw.
    const std::string message = Constants::errorToString(error);
    runtime::log::error(message);
    MessageBox::showMessage(message);
    Analytics::instance().logEvent("Error", {{"ID", id}, {"Message", message}});
}

}  // namespace halvane
