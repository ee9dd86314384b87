#pragma once

#include "runtime/Application.h"
#include "runtime/core/Clock.h"
#include "runtime/core/Geometry.h"
#include "runtime/display/Stage.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace halvane::test {

// A headless Application on a stage of the chosen size, driven by a manual clock. Nothing runs
// until the first nextFrame()/advance() (whose input step reports "activate"). Input goes through
// the app's frame order: each contact is delivered by the input step of the next frame.
// Uncaught errors are collected instead of logged.
class TestApp {
public:
    static constexpr double FRAME_TIME = 1.0 / 60;

    // With a clock of its own (e.g. the system's) the app runs on it; clock() and the frame
    // helpers then drive nothing but frames.
    explicit TestApp(int width = 320, int height = 480, std::unique_ptr<runtime::Platform> platform = nullptr,
                     std::shared_ptr<runtime::Clock> ownClock = nullptr,
                     runtime::GraphicsContext::Backend picture = runtime::GraphicsContext::Backend::Software);

    runtime::Application& app() { return *app_; }
    runtime::Stage& stage() { return app_->stage(); }
    runtime::ManualClock& clock() { return *clock_; }
    runtime::Juggler& juggler() { return app_->juggler(); }

    // The clock moves one frame time, then a frame runs (the very first frame runs at the start
    // time).
    void nextFrame();
    // Frames of 1/60 s covering the time (at least one).
    void advance(double seconds);

    runtime::Bitmap renderToBitmap() { return app_->screenshot(); }
    bool screenshot(const std::filesystem::path& path) { return app_->saveScreenshot(path); }

    // One frame each. Fingers default to id 1; the mouse is id 0 (hover).
    void press(double x, double y, int touchId = 1);
    void moveTo(double x, double y, int touchId = 1);
    void release(double x, double y, int touchId = 1);
    void hover(double x, double y);
    // Press, then release a frame later.
    void tap(double x, double y, int touchId = 1);
    // Press at from, `steps` moves ending at to (one a frame), release at to.
    void drag(runtime::Point from, runtime::Point to, int steps = 10, int touchId = 1);
    // Key down and up in one frame.
    void key(int keyCode);
    void keyBack();

    const std::vector<std::string>& uncaughtErrors() const { return uncaughtErrors_; }

private:
    void touch(int touchId, runtime::TouchPhase phase, double x, double y);

    std::shared_ptr<runtime::ManualClock> clock_;
    std::unique_ptr<runtime::Application> app_;
    std::vector<std::string> uncaughtErrors_;
    bool started_ = false;
};

}  // namespace halvane::test
