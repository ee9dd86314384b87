/*
 * Drives an application frame by frame in tests, without a window. The touch and key helpers queue
 * input on the app and then go through nextFrame(), which moves the manual clock and runs one
 * frame to process the queue. Longer gestures are built from the single-touch helpers, so a tap
 * costs two frames and a drag costs steps + 2. Errors the app does not catch end up as text in a
 * list that the test can read.
 */
#include "support/TestApp.h"

#include "runtime/events/KeyboardEvent.h"

#include <algorithm>
#include <cmath>

namespace halvane::test {

using runtime::TouchPhase;

TestApp::TestApp(int width, int height, std::unique_ptr<runtime::Platform> platform,
                 std::shared_ptr<runtime::Clock> ownClock, runtime::GraphicsContext::Backend picture)
    : clock_(std::make_shared<runtime::ManualClock>()) {
    runtime::ApplicationOptions options;
    options.width = width;
    options.height = height;
    options.headless = true;
    options.headlessPicture = picture;
    options.clock = ownClock ? std::move(ownClock) : clock_;
    options.platform = std::move(platform);
    app_ = std::make_unique<runtime::Application>(std::move(options));
    app_->setUncaughtErrorHandler([this](std::exception_ptr error) {
        uncaughtErrors_.push_back(runtime::Application::describe(error));
    });
}

void TestApp::nextFrame() {
    if (started_) clock_->advance(FRAME_TIME);
    started_ = true;
    app_->runFrame();
}

void TestApp::advance(double seconds) {
    // Rounds to whole frames: 0.5 s gives 30, while 0.001 s gives 0.06 of a frame, which rounds to
    // 0 and is raised to 1.
    long long frames = std::max<long long>(1, std::llround(seconds / FRAME_TIME));
    for (long long i = 0; i < frames; ++i) nextFrame();
}

void TestApp::touch(int touchId, TouchPhase phase, double x, double y) {
    app_->input().enqueueTouch(touchId, phase, x, y);
    nextFrame();
}

void TestApp::press(double x, double y, int touchId) { touch(touchId, TouchPhase::Began, x, y); }
void TestApp::moveTo(double x, double y, int touchId) { touch(touchId, TouchPhase::Moved, x, y); }
void TestApp::release(double x, double y, int touchId) { touch(touchId, TouchPhase::Ended, x, y); }
void TestApp::hover(double x, double y) { touch(0, TouchPhase::Hover, x, y); }

void TestApp::tap(double x, double y, int touchId) {
    press(x, y, touchId);
    release(x, y, touchId);
}

void TestApp::drag(runtime::Point from, runtime::Point to, int steps, int touchId) {
    press(from.x, from.y, touchId);
    for (int i = 1; i <= steps; ++i) {
        // f ends at exactly 1, so the last move lands on `to`: x from 0 to 100 in 10 steps goes
        // 10, 20 and so on to 100.
        double f = double(i) / steps;
        moveTo(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, touchId);
    }
    release(to.x, to.y, touchId);
}

void TestApp::key(int keyCode) {
    app_->input().enqueueKey(runtime::KeyboardEvent::KEY_DOWN, keyCode);
    app_->input().enqueueKey(runtime::KeyboardEvent::KEY_UP, keyCode);
    nextFrame();
}

void TestApp::keyBack() { key(runtime::KeyboardEvent::BACK); }

}  // namespace halvane::test
