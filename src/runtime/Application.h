#pragma once

#include "runtime/animation/Juggler.h"
#include "runtime/animation/TimerScheduler.h"
#include "runtime/core/Clock.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/input/SdlInput.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/system/Platform.h"
#include "runtime/window/GraphicsContext.h"

#include <nlohmann/json_fwd.hpp>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace halvane::runtime {

class NativeOverlay;
class Renderer;
class PurchaseService;
class Stage;
class SystemUrls;
class VideoService;
class Window;

struct ApplicationOptions {
    int width = 540;
    int height = 960;
    // No window: the stage is drawn into memory, when a picture is asked for.
    bool headless = true;
    // Headless pictures: the software renderer, or the GL renderer of SDL's offscreen driver (the
    // same pixels as a window's there, and faster; the software one when it cannot be had).
    GraphicsContext::Backend headlessPicture = GraphicsContext::Backend::Software;
    std::string title = "Halvane";
    // Null: the system's monotonic clock.
    std::shared_ptr<Clock> clock;
    // Null: the desktop.
    std::unique_ptr<Platform> platform;
    // Unset: the display's, or 160 when unknown.
    std::optional<double> displayDpi;
};

// How long Application::run goes on; unset limits do not apply.
struct RunLimits {
    std::optional<long long> frames = std::nullopt;
    std::optional<double> seconds = std::nullopt;
};

// The event thread's loop. Each frame, in this order: posted tasks, frame hooks, input, enter-frame,
// timers, juggler, validation, render. An exception that escapes any of them goes to the uncaught-
// error handler and the loop goes on. A frame draws only when the display list changed since the
// last one drew (or a video or native pictures show); headless frames walk the display list but
// rasterise nothing, since only screenshots are looked at. Between frames the loop runs posted
// tasks as they arrive; while nothing moves (no tween, delayed call, enter-frame listener, pending
// input or requested frame) it sleeps until input, a task or the next timer. The application reports "activate" when it starts and comes
// to the foreground, and "deactivate" when it goes to the background and before it quits.
class Application : public EventDispatcher {
public:
    static constexpr std::string_view ACTIVATE = Event::ACTIVATE;
    static constexpr std::string_view DEACTIVATE = Event::DEACTIVATE;
    static constexpr double FRAME_RATE = 60;
    // A longer pause (a debugger, a suspended machine) counts as this much time.
    static constexpr double MAX_FRAME_TIME = 1.0;
    static constexpr double DEFAULT_DPI = 160;

    // Throws std::runtime_error when the window or renderer cannot be made.
    explicit Application(ApplicationOptions options = {});
    ~Application() override;

    Stage& stage() { return *stage_; }
    const std::shared_ptr<Stage>& stagePointer() const { return stage_; }
    Juggler& juggler() { return juggler_; }
    TimerScheduler& timers() { return timers_; }
    TaskQueue& tasks() { return tasks_; }
    Clock& clock() { return *clock_; }
    Renderer& renderer() { return *renderer_; }
    NativeOverlay& overlay();
    SdlInput& input() { return input_; }
    GraphicsContext& graphics() { return *graphics_; }
    // The device's hardware video, made on first use by the maker the binary installed (libmpv,
    // with null audio when headless); without one, a device that has none. Its layer, when it
    // draws one, lies beneath the GPU layer.
    VideoService& video();
    using VideoServiceMaker = std::function<std::unique_ptr<VideoService>(Application&)>;
    void setVideoServiceMaker(VideoServiceMaker maker);
    // Installs another (a test's); null goes back to the default on the next video().
    void setVideoService(std::unique_ptr<VideoService> service);
    // Opening addresses with the system; the desktop's unless a test installed its own.
    SystemUrls& systemUrls();
    void setSystemUrls(std::unique_ptr<SystemUrls> urls);
    // A new in-app purchase service: by default the desktop's, which supports no purchases.
    std::shared_ptr<PurchaseService> makePurchaseService();
    void setPurchaseServiceMaker(std::function<std::shared_ptr<PurchaseService>()> maker);
    // Null when headless.
    Window* window() { return window_.get(); }
    bool isHeadless() const { return !window_; }

    const Platform& platform() const { return *platform_; }
    void setPlatform(std::unique_ptr<Platform> platform);
    double displayDpi() const { return displayDpi_; }

    // Receives every exception that escapes a listener, task, timer, tween or frame step. Without
    // one, the error is written to the log.
    void setUncaughtErrorHandler(std::function<void(std::exception_ptr)> handler);
    void reportUncaughtError(std::exception_ptr error);
    // The message of an exception, for reports.
    static std::string describe(std::exception_ptr error);

    // Work of other subsystems that must run once a frame on the event thread (after the posted
    // tasks, before input); passed the frame's time in seconds.
    Subscription addFrameHook(std::function<void(double passedTime)> hook);

    // One frame at the clock's now.
    void runFrame();
    // Frames paced at FRAME_RATE until quit() or a limit; then deactivates if active. A manual
    // clock is stepped by one frame time instead of waiting. Returns the frames run.
    long long run(RunLimits limits = {});
    // The next frame follows at the frame rate even if nothing seems to move (work that polls,
    // such as a tour or another toolkit's loop). Asked again each frame for as long as needed.
    void requestFrame() { frameRequested_ = true; }
    // Frames that drew (or, headless, walked) the display list.
    std::uint64_t drawnFrameCount() const { return drawnFrames_; }
    // Ends run() after the current frame (or after the first, when called before run()).
    void quit() { quitRequested_ = true; }
    bool isQuitRequested() const { return quitRequested_; }
    std::uint64_t frameCount() const { return frameCount_; }

    bool isActive() const { return active_; }
    // Lifecycle reports; a repeat of the current state reports nothing.
    void activate();
    void deactivate();
    // The user returns to the app: its window is restored and raised, and it activates.
    void bringToForeground();
    // Windows of the app's own beside its window (a web view's): while one of them holds the
    // keyboard focus, the window's loss of it is no deactivation.
    void setOwnWindowsFocus(std::function<bool()> ownWindowsHaveFocus);
    // One of those windows, which held the focus, has closed: the window takes the focus back and
    // the app draws again, whether or not a window manager hands the focus over.
    void ownWindowClosed();
    // The window shows on the screen (headless: the app is active).
    bool isShownToUser() const;

    // What the window shows now, and the display tree.
    Bitmap screenshot();
    bool saveScreenshot(const std::filesystem::path& path);
    nlohmann::json dumpTree() const;

private:
    template <class F>
    void guarded(F&& step);
    void pollEvents();
    void handleWindowEvent(const SDL_Event& event);
    void backKeyDefault();
    void waitForNextFrame(double frameStart);
    bool isIdle();
    // Sleeps until deadline (clock seconds) or a wake-up; true when woken.
    bool sleepUntil(double deadline);
    void wake();

    std::shared_ptr<Clock> clock_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<GraphicsContext> graphics_;
    std::unique_ptr<Renderer> renderer_;
    std::shared_ptr<Stage> stage_;
    std::unique_ptr<VideoService> video_;
    VideoServiceMaker makeVideoService_;
    std::unique_ptr<SystemUrls> systemUrls_;
    std::function<std::shared_ptr<PurchaseService>()> makePurchaseService_;
    Juggler juggler_;
    TimerScheduler timers_;
    TaskQueue tasks_;
    SdlInput input_;
    EventDispatcher hooks_;
    std::function<void(std::exception_ptr)> onUncaughtError_;
    std::function<bool()> ownWindowsHaveFocus_;
    double displayDpi_ = DEFAULT_DPI;
    std::uint32_t sdlSubsystems_ = 0;
    std::uint32_t wakeEvent_ = 0;
    std::optional<double> lastFrameTime_;
    std::uint64_t frameCount_ = 0;
    std::uint64_t drawnFrames_ = 0;
    std::optional<std::uint64_t> drawnGeneration_;
    std::uint32_t drawnColor_ = 0;
    bool frameRequested_ = false;
    std::mutex wakeMutex_;
    std::condition_variable wakeSignal_;
    bool woken_ = false;
    bool started_ = false;
    bool active_ = false;
    bool quitRequested_ = false;
};

}  // namespace halvane::runtime
