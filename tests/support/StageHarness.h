#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/display/Stage.h"

#include <memory>
#include <optional>

namespace halvane::test {

// A stage with no window: build a scene on it and drive touches through its TouchProcessor.
std::shared_ptr<runtime::Stage> makeStage(double width = 320, double height = 480);

// Input at explicit times: each action stamps the touches with the driver's clock and then
// advances it by one step, so taps and drags are deterministic. Fingers default to id 1; the mouse
// is id 0 (hover).
class InputDriver {
public:
    // Without a start time the clock continues one step after the touch processor's last time.
    explicit InputDriver(runtime::Stage& stage, std::optional<double> startTime = std::nullopt,
                         double step = 1.0 / 60);

    double now() const { return now_; }
    // Moves the clock without input (long presses, multi-tap windows).
    void advance(double seconds) { now_ += seconds; }

    void press(double x, double y, int touchId = 1);
    void moveTo(double x, double y, int touchId = 1);
    void release(double x, double y, int touchId = 1);
    void tap(double x, double y, int touchId = 1);
    // Press at from, `steps` moves ending at to, release at to.
    void drag(runtime::Point from, runtime::Point to, int steps = 10, int touchId = 1);
    void hover(double x, double y);
    // Key down then up; returns false when a listener prevented the default of the key down.
    bool key(int keyCode);

private:
    void send(int touchId, runtime::TouchPhase phase, double x, double y);

    runtime::Stage& stage_;
    double now_;
    double step_;
};

// One-shot helpers that continue from the touch processor's last time.
void press(runtime::Stage& stage, double x, double y, int touchId = 1);
void release(runtime::Stage& stage, double x, double y, int touchId = 1);
void tap(runtime::Stage& stage, double x, double y, int touchId = 1);
void drag(runtime::Stage& stage, runtime::Point from, runtime::Point to, int steps = 10, int touchId = 1);
bool key(runtime::Stage& stage, int keyCode);

}  // namespace halvane::test
