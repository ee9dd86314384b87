/*
 * Drives the app on its event thread: run() alternates runFrame(), which takes one frame through
 * its steps, with waitForNextFrame(), which paces the loop or lets it sleep. Posted tasks end that
 * sleep through wake(). The generation last drawn is shared state: it decides both whether a frame
 * draws and whether the loop may idle. Window events, the back key and the public calls all go
 * through activate() and deactivate(), which report a change of state once. SDL is started before
 * the window and graphics are made and is shut down after they are gone.
 */
#include "runtime/Application.h"

#include "runtime/core/Log.h"
#include "runtime/display/NativeOverlay.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TreeDump.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/render/Renderer.h"
#include "runtime/render/VideoPlaneLayer.h"
#include "runtime/system/PurchaseService.h"
#include "runtime/system/SystemUrls.h"
#include "runtime/video/NoVideoService.h"
#include "runtime/window/GraphicsContext.h"
#include "runtime/window/Window.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace halvane::runtime {
namespace {

constexpr std::string_view FRAME_HOOK = "frameHook";
// The longest sleep while idle: signals that reach SDL without waking it (Ctrl-C) still end the
// run in good time.
constexpr double MAX_IDLE_WAIT = 0.25;

// Frame hooks are listeners on a private dispatcher; this event carries the frame's seconds to
// them.
struct FrameHookEvent : Event {
    explicit FrameHookEvent(double passed) : Event(FRAME_HOOK), passedTime(passed) {}
    double passedTime;
};

std::uint32_t wakeEventType() {
    // Registered once per process, so further Application objects share the type instead of using
    // up another.
    static const std::uint32_t type = SDL_RegisterEvents(1);
    return type;
}

}  // namespace

Application::Application(ApplicationOptions options)
    : clock_(options.clock ? std::move(options.clock) : std::make_shared<SystemClock>()),
      platform_(options.platform ? std::move(options.platform) : std::make_unique<DesktopPlatform>()),
      timers_(clock_->now()),
      input_(options.width, options.height) {
    // Checked before SDL starts, so this throw has nothing to undo.
    if (options.width <= 0 || options.height <= 0) throw std::invalid_argument("the stage needs a size");
    // The mask is kept because the destructor must quit the same subsystems that were started
    // here.
    sdlSubsystems_ = SDL_INIT_EVENTS | (options.headless ? 0u : SDL_INIT_VIDEO);
    // Stops SDL from also reporting touches as mouse events, which would make one finger arrive
    // twice.
    if (!options.headless) SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(sdlSubsystems_) != 0)
        throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
    try {
        if (options.headless) {
            graphics_ = std::make_unique<GraphicsContext>(options.width, options.height, options.headlessPicture);
        } else {
            window_ = std::make_unique<Window>(options.title, options.width, options.height);
            graphics_ = std::make_unique<GraphicsContext>(*window_);
            input_.setWindowSize(window_->width(), window_->height());
        }
    } catch (...) {
        // A constructor that throws runs no destructor, so SDL is shut down here, after the window
        // that depends on it.
        window_.reset();
        SDL_QuitSubSystem(sdlSubsystems_);
        throw;
    }

    if (options.displayDpi) {
        displayDpi_ = *options.displayDpi;
    } else if (window_) {
        float dpi = 0;
        // SDL answers a negative index on failure; the max() below turns that into display 0. If
        // no usable figure comes back, DEFAULT_DPI stays.
        int display = SDL_GetWindowDisplayIndex(window_->sdlWindow());
        // A figure no screen has (a virtual display's guess) counts as none.
        if (SDL_GetDisplayDPI(std::max(0, display), &dpi, nullptr, nullptr) == 0 && dpi >= 50 && dpi <= 1000)
            displayDpi_ = dpi;
    }

    stage_ = std::make_shared<Stage>(options.width, options.height);
    stage_->setDpi(displayDpi_);
    renderer_ = std::make_unique<Renderer>(*graphics_);
    // The drawer holds a plain pointer: a shared one would keep the stage alive inside the
    // renderer after the destructor has let go of it.
    renderer_->setStageDrawer([stage = stage_.get()](RenderSupport& support) { stage->render(support); });

    tasks_.setErrorHandler([this](std::exception_ptr error) { reportUncaughtError(error); });
    // Set before the wake handler is installed, because wake() reads it.
    wakeEvent_ = wakeEventType();
    tasks_.setWakeHandler([this] { wake(); });
}

Application::~Application() {
    // The order matters: first no task may call wake() any more, then the video service goes while
    // renderer_ still exists, since setVideoService() uses it.
    tasks_.setWakeHandler(nullptr);
    setVideoService(nullptr);
    systemUrls_.reset();
    // The display list lets go of its textures while the renderer still lives.
    stage_.reset();
    renderer_.reset();
    graphics_.reset();
    window_.reset();
    SDL_QuitSubSystem(sdlSubsystems_);
}

NativeOverlay& Application::overlay() { return renderer_->overlay(); }

VideoService& Application::video() {
    if (!video_) {
        std::unique_ptr<VideoService> service = makeVideoService_ ? makeVideoService_(*this) : nullptr;
        setVideoService(service ? std::move(service) : std::make_unique<NoVideoService>());
    }
    return *video_;
}

SystemUrls& Application::systemUrls() {
    if (!systemUrls_) systemUrls_ = std::make_unique<DesktopSystemUrls>(tasks_);
    return *systemUrls_;
}

void Application::setSystemUrls(std::unique_ptr<SystemUrls> urls) { systemUrls_ = std::move(urls); }

std::shared_ptr<PurchaseService> Application::makePurchaseService() {
    if (makePurchaseService_) return makePurchaseService_();
    return std::make_shared<UnsupportedPurchaseService>();
}

void Application::setPurchaseServiceMaker(std::function<std::shared_ptr<PurchaseService>()> maker) {
    makePurchaseService_ = std::move(maker);
}

void Application::setVideoServiceMaker(VideoServiceMaker maker) { makeVideoService_ = std::move(maker); }

void Application::setVideoService(std::unique_ptr<VideoService> service) {
    // The renderer is given the new layer before the old service is destroyed, so it is not left
    // pointing into a dead one. The cast yields null for a null service or one that draws no
    // layer.
    renderer_->setVideoPlane(dynamic_cast<VideoPlaneLayer*>(service.get()));
    video_ = std::move(service);
}

void Application::setPlatform(std::unique_ptr<Platform> platform) {
    if (platform) platform_ = std::move(platform);
}

void Application::setUncaughtErrorHandler(std::function<void(std::exception_ptr)> handler) {
    onUncaughtError_ = std::move(handler);
}

std::string Application::describe(std::exception_ptr error) {
    // An exception_ptr can only be inspected by rethrowing it. A null one skips the throw and
    // reaches the last return.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
    return "no error";
}

// When the handler itself throws, both its failure and the original error are logged.
void Application::reportUncaughtError(std::exception_ptr error) {
    if (onUncaughtError_) {
        try {
            onUncaughtError_(error);
            return;
        } catch (...) {
            log::error("the uncaught-error handler failed: " + describe(std::current_exception()));
        }
    }
    log::error("uncaught error: " + describe(error));
}

template <class F>
void Application::guarded(F&& step) {
    // Each step of a frame gets its own guard, so an exception in one does not skip those after
    // it.
    try {
        step();
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

Subscription Application::addFrameHook(std::function<void(double passedTime)> hook) {
    return hooks_.addEventListener<FrameHookEvent>(FRAME_HOOK,
                                                   [hook = std::move(hook)](FrameHookEvent& e) { hook(e.passedTime); });
}

void Application::runFrame() {
    const double now = clock_->now();
    // The first frame passes 0. After a 5 s pause the hooks, enter-frame and juggler see 1.0,
    // while the timers below still advance to the full now.
    double passed = lastFrameTime_ ? std::clamp(now - *lastFrameTime_, 0.0, MAX_FRAME_TIME) : 0.0;
    lastFrameTime_ = now;

    guarded([&] { tasks_.drain(); });
    guarded([&] {
        FrameHookEvent event(passed);
        hooks_.dispatchEvent(event);
    });

    guarded([&] {
        if (!started_) {
            // Set before activate(), so a listener that throws does not cause a second first
            // activation.
            started_ = true;
            activate();
        }
    });
    guarded([&] { pollEvents(); });
    guarded([&] {
        for (int presses = input_.deliver(*stage_, renderer_->overlay(), now); presses > 0; --presses) backKeyDefault();
    });

    guarded([&] { stage_->advanceEnterFrame(passed); });
    // A failing timer handler leaves the scheduler at its tick; the ticks still due go on firing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The tries are bounded so that handlers failing over and over cannot hold up the frame;
        // what is still due waits for the next one.
        try {
            timers_.advanceTo(now);
            break;
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    }
    guarded([&] { juggler_.advanceTime(passed); });
    guarded([&] { stage_->validate(); });
    guarded([&] {
        // Read after validation, so layout changes made in this frame are included.
        // drawnGeneration_ is empty until the first draw, which makes the first frame count as
        // changed.
        const std::uint64_t generation = DisplayObject::displayGeneration();
        const bool changed = generation != drawnGeneration_ || stage_->color() != drawnColor_;
        if (!changed && !renderer_->needsEveryFrame()) return;
        // Taken before drawing: what drawing itself changes is drawn by the next frame.
        drawnGeneration_ = generation;
        drawnColor_ = stage_->color();
        renderer_->setBackgroundColor(stage_->color());
        if (window_) {
            renderer_->renderFrame();
        } else {
            renderer_->walkFrame();
        }
        ++drawnFrames_;
    });
    ++frameCount_;
}

void Application::pollEvents() {
    // SDL stamps events in its milliseconds; on our clock an event happened that long before now.
    SDL_PumpEvents();
    const double now = clock_->now();
    const Uint32 ticks = SDL_GetTicks();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == wakeEvent_) continue;  // its tasks run next
        if (event.type == SDL_QUIT) {
            quit();
            continue;
        }
        if (event.type == SDL_WINDOWEVENT) {
            handleWindowEvent(event);
            continue;
        }
        // A press or a wheel turn in the window while the app is in the background brings it back:
        // without a window manager no focus change would tell.
        const bool reaches = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEWHEEL ||
                             event.type == SDL_FINGERDOWN;
        // The event still goes on to input_ below, so the press that brings the app back also
        // counts as a press. The started_ test leaves the first activation to runFrame().
        if (reaches && started_ && !active_ && window_ && window_->isShown() && !input_.devicesIgnored()) {
            window_->takeFocus(false);
            activate();
        }
        // The unsigned difference is read as signed: an event stamped just after ticks was taken
        // gives a negative age, which becomes 0. One that is 40 ms old is dated now - 0.04.
        const auto ageMs = std::clamp(Sint32(ticks - event.common.timestamp), 0, Sint32(MAX_FRAME_TIME * 1000));
        input_.handle(event, now - ageMs / 1000.0);
    }
}

void Application::handleWindowEvent(const SDL_Event& event) {
    // Events of other windows, such as the app's own web view, must not change this window's
    // state.
    if (!window_ || event.window.windowID != window_->id()) return;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            activate();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // To the app's own web view is not to the background.
            if (ownWindowsHaveFocus_ && ownWindowsHaveFocus_()) break;
            deactivate();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // Minimizing counts even while one of the app's own windows holds the focus, unlike
            // the focus loss above.
            deactivate();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quit();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            input_.setWindowSize(event.window.data1, event.window.data2);
            break;
        default:
            break;
    }
}

void Application::backKeyDefault() {
    // The back key leaves the app: to the background, as on a phone.
    if (window_) {
        window_->minimize();
    }
    // Done at once instead of waiting for the window's own event, which then finds the app
    // inactive and reports nothing. Headless, no such event would come.
    deactivate();
}

void Application::activate() {
    if (active_) return;
    // Changed before the notice goes out, so listeners see the new state and a nested call returns
    // at once.
    active_ = true;
    dispatchEventWith(ACTIVATE);
}

void Application::bringToForeground() {
    if (window_) {
        window_->restore();
        SDL_RaiseWindow(window_->sdlWindow());
    }
    activate();
}

void Application::setOwnWindowsFocus(std::function<bool()> ownWindowsHaveFocus) {
    ownWindowsHaveFocus_ = std::move(ownWindowsHaveFocus);
}

void Application::ownWindowClosed() {
    if (window_) {
        // A hidden window means the user has left the app; closing the other window does not bring
        // it back.
        if (!window_->isShown()) return;
        window_->takeFocus(true);
    }
    activate();
}

bool Application::isShownToUser() const { return window_ ? window_->isShown() : active_; }

void Application::deactivate() {
    if (!active_) return;
    active_ = false;
    // Pending input and running touches are dropped before the notice, so nothing begun in the
    // foreground carries on in the background.
    input_.clear();
    stage_->touchProcessor().cancelTouches();
    dispatchEventWith(DEACTIVATE);
}

long long Application::run(RunLimits limits) {
    const double start = clock_->now();
    long long frames = 0;
    while (!quitRequested_) {
        const double frameStart = clock_->now();
        runFrame();
        ++frames;
        // Limits are checked after a frame: a limit of 3 runs three, and a limit of 0 still runs
        // one once the loop is entered.
        if (limits.frames && frames >= *limits.frames) break;
        if (limits.seconds && clock_->now() - start >= *limits.seconds) break;
        if (quitRequested_) break;
        // A run counted in frames keeps them at the frame rate.
        if (limits.frames) requestFrame();
        waitForNextFrame(frameStart);
    }
    guarded([&] { deactivate(); });
    // Cleared so that run() can be called again.
    quitRequested_ = false;
    return frames;
}

void Application::wake() {
    {
        // There are two signals because sleepUntil() has two ways to wait: the condition variable
        // when headless, SDL's queue with a window. The flag is set under the lock, so a wake-up
        // that comes before the wait begins is kept and ends it at once.
        std::lock_guard lock(wakeMutex_);
        woken_ = true;
    }
    wakeSignal_.notify_one();
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
}

bool Application::isIdle() {
    // Asking uses the request up, which is why requestFrame() has to be called again for each
    // further frame.
    if (std::exchange(frameRequested_, false)) return false;
    if (!tasks_.empty() || input_.hasPending() || !juggler_.empty()) return false;
    // A layout asked for between frames (an answer's text) is drawn at once, not at the next wake.
    if (stage_->validationQueue().hasWork()) return false;
    if (renderer_->needsEveryFrame() || DisplayObject::displayGeneration() != drawnGeneration_) return false;
    bool listening = false;
    guarded([&] { listening = stage_->hasEnterFrameListeners(); });
    return !listening;
}

bool Application::sleepUntil(double deadline) {
    const double remaining = deadline - clock_->now();
    if (remaining <= 0) return false;
    if (window_) {
        // SDL's own wait: window events and input wake it, and so do posted tasks (wake()).
        return SDL_WaitEventTimeout(nullptr, int(std::ceil(remaining * 1000))) == 1;
    }
    // Headless, nothing reaches SDL but the tasks' wake-ups.
    std::unique_lock lock(wakeMutex_);
    wakeSignal_.wait_for(lock, std::chrono::duration<double>(remaining), [this] { return woken_; });
    return std::exchange(woken_, false);
}

void Application::waitForNextFrame(double frameStart) {
    const double frameTime = 1.0 / FRAME_RATE;
    // A manual clock is moved on by one frame time without sleeping, so such runs do not depend on
    // real time.
    if (auto* manual = dynamic_cast<ManualClock*>(clock_.get())) {
        manual->set(frameStart + frameTime);
        return;
    }
    const bool idle = isIdle();
    double deadline = frameStart + frameTime;
    if (idle) {
        deadline = clock_->now() + MAX_IDLE_WAIT;
        // With a frame started at 10.000 and now at 10.002, idling lasts until 10.252; a timer due
        // at 10.100 shortens that to 10.100, and one due at 10.005 still waits for the normal
        // frame time, about 10.017.
        if (auto due = timers_.nextDueTime()) deadline = std::max(frameStart + frameTime, std::min(deadline, *due));
    }
    while (!quitRequested_ && sleepUntil(deadline)) {
        // Answers and decoded images are handled as they arrive, not at the next frame.
        guarded([&] { tasks_.drain(); });
        if (window_) guarded([&] { pollEvents(); });
        // An idle wait ends as soon as the work just handled leaves something to show. A paced
        // wait goes on to its deadline, so wake-ups do not raise the frame rate.
        if (idle && (input_.hasPending() || isQuitRequested() || !isIdle())) return;
    }
}

Bitmap Application::screenshot() {
    // May be called between frames, so layout and background are brought up to date here.
    // drawnGeneration_ is left alone, so the window's next frame still draws its changes.
    stage_->validate();
    renderer_->setBackgroundColor(stage_->color());
    return renderer_->renderToBitmap();
}

bool Application::saveScreenshot(const std::filesystem::path& path) {
    Bitmap picture = screenshot();
    return !picture.isNull() && picture.savePNG(path);
}

nlohmann::json Application::dumpTree() const { return runtime::dumpTree(*stage_); }

}  // namespace halvane::runtime
