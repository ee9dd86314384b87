/*
 * Exercises the application's frame loop: the order of steps in a frame, when a frame draws, how
 * time is measured, how input, lifecycle changes and errors are passed on, and when the loop
 * sleeps or ends. Most tests use TestApp, whose clock is moved by hand, so frames are stepped one
 * at a time and their timing does not hang on real time. Listeners, hooks and traced objects write
 * to a trace or counter, which is compared after the frames have run. SDL events are pushed into
 * the real queue and take effect in the next frame.
 */
#include "graphics/Control.h"
#include "runtime/animation/Timer.h"
#include "runtime/display/NativeOverlay.h"
#include "runtime/display/Quad.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/events/EnterFrameEvent.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/render/Renderer.h"
#include "support/TestApp.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace halvane::runtime;
using halvane::test::TestApp;

namespace {

using Trace = std::vector<std::string>;

// A quad that notes when it is drawn and a control that notes when it is laid out.
struct TracedQuad : Quad {
    // The trace is held by reference and must outlive the quad. The 100 by 100 size puts the press
    // at (10, 10) inside it.
    TracedQuad(Trace& trace) : Quad(100, 100), trace(trace) {}
    void draw(RenderSupport& support, const Matrix& toStage, double alpha) override {
        trace.push_back("render");
        Quad::draw(support, toStage, alpha);
    }
    Trace& trace;
};

struct TracedControl : halvane::Control {
    TracedControl(Trace& trace) : trace(trace) {}
    void validateSize() override { trace.push_back("validation"); }
    Trace& trace;
};

// The listeners capture this, so a log must stay where it was built and not be copied or moved. It
// has to exist before the first frame to catch the activation at start.
struct LifecycleLog {
    Trace events;
    Subscription activate, deactivate;
    explicit LifecycleLog(Application& app)
        : activate(app.addEventListener(Application::ACTIVATE, [this] { events.push_back("activate"); })),
          deactivate(app.addEventListener(Application::DEACTIVATE, [this] { events.push_back("deactivate"); })) {}
};

// SDL copies the event, so passing a local is fine. The assertion leaves only this helper: a
// failed push is recorded and the calling test goes on.
void pushSdl(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

SDL_Event keyEvent(std::uint32_t type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    return event;
}

}  // namespace

// The callbacks are registered in an order unlike the expected one, so the trace shows the loop's
// own order and not that of registration.
TEST(ApplicationTest, FrameRunsItsStepsInFixedOrder) {
    TestApp test;
    Application& app = test.app();
    Trace trace;
    auto quad = app.stage().addChild(std::make_shared<TracedQuad>(trace));
    auto control = app.stage().addChild(std::make_shared<TracedControl>(trace));
    test.nextFrame();
    trace.clear();

    auto touch = quad->addEventListener<TouchEvent>(TouchEvent::TOUCH, [&](TouchEvent&) { trace.push_back("input"); });
    auto enterFrame = quad->addEventListener(Event::ENTER_FRAME, [&] {
        trace.push_back("enterFrame");
        // Invalidating here, before the validation step, gets the control laid out in this same
        // frame; without it and the move below, the frame would have nothing to validate or draw.
        control->invalidateSize();
        quad->setX(quad->x() + 1);  // something to draw
    });
    Timer timer(app.timers(), 1, 1);
    auto tick = timer.addEventListener(Timer::TIMER, [&] { trace.push_back("timers"); });
    timer.start();
    app.juggler().delayCall([&] { trace.push_back("juggler"); }, 0.001);
    auto hook = app.addFrameHook([&](double) { trace.push_back("hook"); });
    app.tasks().post([&] { trace.push_back("tasks"); });

    test.press(10, 10);
    EXPECT_EQ(trace, (Trace{"tasks", "hook", "input", "enterFrame", "timers", "juggler", "validation", "render"}));
}

TEST(ApplicationTest, FramesDrawOnlyWhatChanged) {
    TestApp test;
    Trace trace;
    auto quad = test.stage().addChild(std::make_shared<TracedQuad>(trace));
    auto image = test.stage().addChild(std::make_shared<Quad>(10, 10));
    test.nextFrame();
    const std::uint64_t drawn = test.app().drawnFrameCount();
    trace.clear();
    test.advance(0.5);
    EXPECT_EQ(test.app().drawnFrameCount(), drawn);  // nothing changed

    // Each change of what is drawn draws one frame; setting a value again unchanged draws none.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"position", [&] { quad->setX(5); }},
        {"same position", [&] { quad->setX(5); }},
        {"alpha", [&] { quad->setAlpha(0.5); }},
        {"colour", [&] { image->setColor(0x123456); }},
        {"same colour", [&] { image->setColor(0x123456); }},
        {"child list", [&] { test.stage().removeChild(image.get()); }},
        {"clip", [&] { test.stage().setClipRect(Rectangle{0, 0, 50, 50}); }},
        {"stage colour", [&] { test.stage().setColor(0x222222); }},
    };
    // The order of the entries matters: each "same" entry repeats the value set just before on the
    // same object, and the image is recoloured before it is taken off the stage.
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const std::uint64_t before = test.app().drawnFrameCount();
        change();
        test.advance(0.1);
        const bool same = std::string(what).starts_with("same");
        EXPECT_EQ(test.app().drawnFrameCount() - before, same ? 0u : 1u);
    }
    // Headless frames walk the display list but draw no pixels; a screenshot draws them.
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(test.renderToBitmap().width(), 320);
}

TEST(ApplicationTest, AnIdleLoopSleepsAndWakesForPostedTasks) {
    ApplicationOptions options;
    options.width = 100;
    options.height = 200;
    Application app(std::move(options));
    app.runFrame();
    bool ran = false;
    std::uint64_t framesWhenRun = 0;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        app.tasks().post([&] {
            ran = true;
            framesWhenRun = app.frameCount();
            app.quit();
        });
    });
    // The five seconds are just an upper bound, as the posted task quits the loop long before.
    // Tasks run inside a frame, so both variables are written on this thread.
    long long frames = app.run({.seconds = 5});
    worker.join();
    EXPECT_TRUE(ran);
    // At 60 a second it would have run about 18 frames before the task came.
    EXPECT_LT(framesWhenRun, 8u);
    EXPECT_LT(frames, 10);
}

TEST(ApplicationTest, FrameTimeIsCappedAndNeverNegative) {
    TestApp test;
    std::vector<double> passed;
    auto quad = test.stage().addChild(std::make_shared<Quad>(1, 1));
    auto listener = quad->addEventListener<EnterFrameEvent>(
        Event::ENTER_FRAME, [&](EnterFrameEvent& e) { passed.push_back(e.passedTime()); });
    test.nextFrame();
    struct Step {
        double clockMove;
        double expected;
    };
    // The steps run in order on one clock: 0.25 s passes unchanged, 5 s is cut to the maximum, and
    // a clock set back by 2 s counts as 0. With the first frame's 0 the juggler has received 0 +
    // 0.25 + 1.0 + 0 = 1.25 s.
    for (Step step : {Step{0.25, 0.25}, Step{5, Application::MAX_FRAME_TIME}, Step{-2, 0}}) {
        test.clock().advance(step.clockMove);
        test.app().runFrame();
        EXPECT_DOUBLE_EQ(passed.back(), step.expected) << "after moving the clock by " << step.clockMove;
    }
    EXPECT_EQ(passed.front(), 0);  // the first frame has no predecessor
    // The juggler got the same capped times.
    EXPECT_DOUBLE_EQ(test.juggler().elapsedTime(), 0.25 + 1.0);
}

TEST(ApplicationTest, EscapingExceptionsReachTheHandlerAndTheLoopGoesOn) {
    TestApp test;
    Application& app = test.app();
    auto quad = app.stage().addChild(std::make_shared<Quad>(1, 1));
    bool failEnterFrame = true;
    auto listener = quad->addEventListener(Event::ENTER_FRAME, [&] {
        // Clears the flag before throwing, so the listener fails in one frame only and later
        // frames add no further error.
        if (std::exchange(failEnterFrame, false)) throw std::runtime_error("listener failed");
    });
    Timer failing(app.timers(), 10, 1), healthy(app.timers(), 10, 1);
    auto failingTick = failing.addEventListener(Timer::TIMER, [] { throw std::runtime_error("timer failed"); });
    int healthyTicks = 0;
    auto healthyTick = healthy.addEventListener(Timer::TIMER, [&] { ++healthyTicks; });
    failing.start();
    healthy.start();
    int tasksRun = 0;
    app.tasks().post([] { throw std::runtime_error("task failed"); });
    app.tasks().post([&] { ++tasksRun; });
    app.juggler().delayCall([] { throw std::logic_error("tween failed"); }, 0.001);

    // The first frame passes no time to the juggler, so the delayed call needs the second. The
    // errors are expected in the order of a frame's steps: task, enter frame, timer, juggler.
    test.nextFrame();
    test.nextFrame();
    EXPECT_EQ(test.uncaughtErrors(),
              (std::vector<std::string>{"task failed", "listener failed", "timer failed", "tween failed"}));
    EXPECT_EQ(tasksRun, 1);
    EXPECT_EQ(healthyTicks, 1);  // in the same frame as the failing timer
    test.nextFrame();
    EXPECT_EQ(app.frameCount(), 3u);
    EXPECT_EQ(test.uncaughtErrors().size(), 4u);
}

TEST(ApplicationTest, WithoutHandlerErrorsAreLoggedAndAHandlerMayItselfFail) {
    TestApp test;
    // Throws something that is not a std::exception, so the loop must contain a handler's failure
    // whatever its type.
    test.app().setUncaughtErrorHandler([](std::exception_ptr) { throw 42; });
    test.app().tasks().post([] { throw std::runtime_error("task failed"); });
    test.nextFrame();
    test.app().setUncaughtErrorHandler(nullptr);
    test.app().tasks().post([] { throw std::runtime_error("task failed"); });
    test.nextFrame();
    EXPECT_EQ(test.app().frameCount(), 2u);
}

TEST(ApplicationTest, ActivatesAtStartAndReportsEachChangeOnce) {
    TestApp test;
    LifecycleLog log(test.app());
    test.nextFrame();
    test.nextFrame();
    // Calls that ask for the state already in force add no event: of these four, the first
    // activate and the second deactivate are silent.
    test.app().activate();
    test.app().deactivate();
    test.app().deactivate();
    test.app().activate();
    EXPECT_EQ(log.events, (Trace{"activate", "deactivate", "activate"}));
    EXPECT_TRUE(test.app().isActive());

    test.app().quit();
    test.app().run();  // one frame, then the quit
    EXPECT_EQ(log.events.back(), "deactivate");
}

TEST(ApplicationTest, BackKeyDeactivatesUnlessAListenerPreventsIt) {
    TestApp test;
    LifecycleLog log(test.app());
    auto quad = test.stage().addChild(std::make_shared<Quad>(1, 1));
    bool prevent = true;
    std::vector<int> codes;
    auto listener = quad->addEventListener<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [&](KeyboardEvent& e) {
        codes.push_back(e.keyCode());
        if (prevent) e.preventDefault();
    });
    test.nextFrame();

    test.keyBack();
    EXPECT_EQ(log.events, (Trace{"activate"}));
    prevent = false;
    test.key('a');
    EXPECT_EQ(log.events, (Trace{"activate"}));  // only the back key leaves
    // Escape and SDL's back key both reach listeners as KeyboardEvent::BACK, as the codes checked
    // at the end show.
    pushSdl(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
    pushSdl(keyEvent(SDL_KEYUP, SDLK_ESCAPE));
    test.nextFrame();
    EXPECT_EQ(log.events, (Trace{"activate", "deactivate"}));
    pushSdl(keyEvent(SDL_KEYDOWN, SDLK_AC_BACK));
    test.nextFrame();
    EXPECT_EQ(codes, (std::vector<int>{KeyboardEvent::BACK, 'a', KeyboardEvent::BACK, KeyboardEvent::BACK}));
}

TEST(ApplicationTest, MouseIsTouchZeroAndFingersAreScaledToTheStage) {
    TestApp test(200, 400);
    auto quad = test.stage().addChild(std::make_shared<Quad>(200, 400));
    std::vector<std::tuple<int, TouchPhase, double, double>> seen;
    auto listener = quad->addEventListener<TouchEvent>(TouchEvent::TOUCH, [&](TouchEvent& e) {
        for (const Touch* touch : e.getTouches(quad.get()))
            if (touch->phase() != TouchPhase::Stationary)
                seen.emplace_back(touch->id(), touch->phase(), touch->globalX(), touch->globalY());
    });
    test.nextFrame();

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 5;
    motion.motion.y = 6;
    pushSdl(motion);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.x = 7;
    button.button.y = 8;
    pushSdl(button);
    // SDL gives finger positions as fractions of the window: 0.5 of 200 and 0.25 of 400 both come
    // to 100. The raw finger id 9001 becomes touch 1, as 0 belongs to the mouse.
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 9001;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    pushSdl(finger);
    test.nextFrame();
    // The finger is lifted before the mouse button, yet the mouse's Ended is expected first, so
    // within this frame the touches are not listed by arrival. In the frame before, the hover and
    // the press of touch 0 are both kept.
    finger.type = SDL_FINGERUP;
    pushSdl(finger);
    button.type = SDL_MOUSEBUTTONUP;
    pushSdl(button);
    test.nextFrame();

    using S = std::tuple<int, TouchPhase, double, double>;
    EXPECT_EQ(seen, (std::vector<S>{S{0, TouchPhase::Hover, 5, 6}, S{0, TouchPhase::Began, 7, 8},
                                    S{1, TouchPhase::Began, 100, 100}, S{0, TouchPhase::Ended, 7, 8},
                                    S{1, TouchPhase::Ended, 100, 100}}));
}

TEST(ApplicationTest, RunStepsAManualClockAndEndsOnQuitEvents) {
    TestApp test;
    // The first frame runs at time 0, so 30 frames span 29 steps of 1/60 s. Half a second is 30
    // such steps, and the frames at both ends count, which gives 31.
    EXPECT_EQ(test.app().run({.frames = 30}), 30);
    EXPECT_NEAR(test.clock().now(), 29.0 / 60, 1e-9);
    EXPECT_EQ(test.app().run({.seconds = 0.5}), 31);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    pushSdl(quit);
    EXPECT_EQ(test.app().run({.frames = 100}), 1);
}

TEST(ApplicationTest, PostingFromAnotherThreadWakesTheLoop) {
    TestApp test;
    test.nextFrame();
    // Removes leftover events, which would otherwise end the wait below without any post.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    int ran = 0;
    std::thread worker([&] { test.app().tasks().post([&] { ++ran; }); });
    worker.join();
    // Joining the worker first means the wake event is already queued by now; given a null
    // pointer, SDL reports it and leaves it in the queue.
    EXPECT_EQ(SDL_WaitEventTimeout(nullptr, 1000), 1);
    test.nextFrame();
    EXPECT_EQ(ran, 1);
}

TEST(ApplicationTest, PlatformDpiAndFrameHooks) {
    TestApp desktop;
    EXPECT_EQ(desktop.app().platform().deviceManufacturer(), "Linux");
    EXPECT_EQ(desktop.app().displayDpi(), Application::DEFAULT_DPI);
    EXPECT_EQ(desktop.stage().dpi(), Application::DEFAULT_DPI);
    ApplicationOptions options;
    options.displayDpi = 320;
    Application dense(std::move(options));
    EXPECT_EQ(dense.stage().dpi(), 320);
    TestApp android(100, 200, std::make_unique<FixedPlatform>("Android"));
    EXPECT_EQ(android.app().platform().deviceManufacturer(), "Android");

    std::vector<double> times;
    {
        // The hook lasts as long as this object: it is removed when the block ends, so the third
        // frame adds no entry. The second time is the one checked, because a first frame passes 0.
        auto hook = desktop.app().addFrameHook([&](double passed) { times.push_back(passed); });
        desktop.nextFrame();
        desktop.nextFrame();
    }
    desktop.nextFrame();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_DOUBLE_EQ(times[1], TestApp::FRAME_TIME);
}

TEST(ApplicationTest, StoppedRendererLeavesTheStageUndrawn) {
    TestApp test(20, 40);
    Trace trace;
    auto quad = test.stage().addChild(std::make_shared<TracedQuad>(trace));
    test.nextFrame();
    test.app().renderer().stop();
    test.nextFrame();
    EXPECT_EQ(trace.size(), 1u);
    // Starting the renderer is enough to draw again, although nothing on the stage has changed
    // since the stopped frame.
    test.app().renderer().start();
    test.nextFrame();
    EXPECT_EQ(trace.size(), 2u);
}

TEST(ApplicationTest, NativeStageHearsKeysFirstAndClicksOnRelease) {
    TestApp test;
    LifecycleLog log(test.app());
    NativeOverlay& native = test.app().overlay();
    Trace order;
    auto quad = test.stage().addChild(std::make_shared<Quad>(320, 480));
    auto onStage = quad->addEventListener(KeyboardEvent::KEY_DOWN, [&] { order.push_back("stage"); });
    auto onNative = native.addEventListener<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [&](KeyboardEvent& e) {
        order.push_back("native");
        // Preventing the default here does not keep the key from the stage; it stops the back key
        // from deactivating the application.
        e.preventDefault();
    });
    std::vector<Point> clicks;
    auto onClick = native.addEventListener<NativeClickEvent>(
        NativeClickEvent::CLICK, [&](NativeClickEvent& e) { clicks.push_back({e.stageX(), e.stageY()}); });
    test.nextFrame();

    test.keyBack();
    EXPECT_EQ(order, (Trace{"native", "stage"}));
    EXPECT_EQ(log.events, (Trace{"activate"}));  // prevented on the native stage
    test.tap(30, 40);
    // A drag counts as a click too, reported where it is released and not where it began.
    test.drag({10, 10}, {100, 200}, 3);
    EXPECT_EQ(clicks, (std::vector<Point>{{30, 40}, {100, 200}}));
}
