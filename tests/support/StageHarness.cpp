/*
 * Feeds touches and keys to a stage without a window. Every touch action goes through send(),
 * which queues one touch, processes it at the driver's time and moves that time on by a step. The
 * free functions make a driver for a single action, taking up the time where the touch processor
 * stands.
 */
#include "support/StageHarness.h"

#include "runtime/events/KeyboardEvent.h"

namespace halvane::test {

using runtime::TouchPhase;

std::shared_ptr<runtime::Stage> makeStage(double width, double height) {
    return std::make_shared<runtime::Stage>(width, height);
}

// With the processor at 2.0 and a step of 0.5, the first touch is processed at 2.5, later than
// whatever came before.
InputDriver::InputDriver(runtime::Stage& stage, std::optional<double> startTime, double step)
    : stage_(stage), now_(startTime.value_or(stage.touchProcessor().time() + step)), step_(step) {}

void InputDriver::send(int touchId, TouchPhase phase, double x, double y) {
    stage_.touchProcessor().enqueue(touchId, phase, x, y);
    stage_.touchProcessor().advanceTime(now_);
    now_ += step_;
}

void InputDriver::press(double x, double y, int touchId) { send(touchId, TouchPhase::Began, x, y); }
void InputDriver::moveTo(double x, double y, int touchId) { send(touchId, TouchPhase::Moved, x, y); }
void InputDriver::release(double x, double y, int touchId) { send(touchId, TouchPhase::Ended, x, y); }
void InputDriver::hover(double x, double y) { send(0, TouchPhase::Hover, x, y); }

void InputDriver::tap(double x, double y, int touchId) {
    press(x, y, touchId);
    release(x, y, touchId);
}

void InputDriver::drag(runtime::Point from, runtime::Point to, int steps, int touchId) {
    press(from.x, from.y, touchId);
    for (int i = 1; i <= steps; ++i) {
        // Dragging from x 0 to 100 in 4 steps moves to 25, 50, 75 and 100. With 0 steps the loop
        // is skipped, leaving a press and a release.
        double f = double(i) / steps;
        moveTo(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, touchId);
    }
    release(to.x, to.y, touchId);
}

bool InputDriver::key(int keyCode) {
    bool notPrevented = stage_.dispatchKeyEvent(runtime::KeyboardEvent::KEY_DOWN, keyCode);
    // The key up is sent even if the key down was prevented, and its own result is dropped.
    stage_.dispatchKeyEvent(runtime::KeyboardEvent::KEY_UP, keyCode);
    return notPrevented;
}

void press(runtime::Stage& stage, double x, double y, int touchId) { InputDriver(stage).press(x, y, touchId); }
void release(runtime::Stage& stage, double x, double y, int touchId) { InputDriver(stage).release(x, y, touchId); }
void tap(runtime::Stage& stage, double x, double y, int touchId) { InputDriver(stage).tap(x, y, touchId); }
void drag(runtime::Stage& stage, runtime::Point from, runtime::Point to, int steps, int touchId) {
    InputDriver(stage).drag(from, to, steps, touchId);
}
bool key(runtime::Stage& stage, int keyCode) { return InputDriver(stage).key(keyCode); }

}  // namespace halvane::test
