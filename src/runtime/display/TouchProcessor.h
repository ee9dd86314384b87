#pragma once

#include "runtime/display/Touch.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace halvane::runtime {

class Stage;

// Turns raw contacts into TouchEvents on the stage's objects. The platform layer enqueues what it
// sees (the mouse as touch id 0, Hover while no button is held; fingers with their own ids), and the
// frame loop calls advanceTime, which dispatches one event per batch in which each touch changed at
// most once. A touch's target is the deepest touchable object under it when it begins; later
// phases go to that target and its chain of that moment, wherever the contact moves.
class TouchProcessor {
public:
    // Taps closer than this in time (seconds) and space (stage units) count as one multi-tap.
    static constexpr double MULTITAP_TIME = 0.3;
    static constexpr double MULTITAP_DISTANCE = 25;

    explicit TouchProcessor(Stage& stage);
    ~TouchProcessor();
    TouchProcessor(const TouchProcessor&) = delete;
    TouchProcessor& operator=(const TouchProcessor&) = delete;

    // eventTime: when the contact was seen, in the clock's seconds; unset, the time it is processed.
    void enqueue(int touchId, TouchPhase phase, double globalX, double globalY,
                 std::optional<double> eventTime = std::nullopt);
    // Processes everything enqueued; now is the time in seconds, stamped on the touches that were
    // enqueued without their own.
    void advanceTime(double now);
    // Ends every held touch at once (cancelled() is true), e.g. when the app loses focus.
    void cancelTouches();

    // A scroller that turns a touch into a drag claims it: other scrollers then leave that touch
    // alone, and item renderers know it is no tap. A claim lasts until the touch has ended (it is
    // still readable while the end is dispatched). Returns false when another object holds the
    // claim or the touch is not held.
    bool claimTouch(int touchId, DisplayObject& claimant);
    // The object holding the claim on the touch, or null.
    DisplayObject* touchClaimant(int touchId) const;

    double time() const { return now_; }
    const std::vector<std::shared_ptr<Touch>>& currentTouches() const { return current_; }

private:
    struct Queued {
        int id;
        TouchPhase phase;
        double x, y;
        std::optional<double> time;
    };
    struct Tap {
        double x, y, timestamp;
        int tapCount;
    };

    std::shared_ptr<Touch> createOrUpdateTouch(const Queued& queued);
    void updateTapCount(Touch& touch);
    void processTouches(const std::vector<std::shared_ptr<Touch>>& updated);
    std::shared_ptr<Touch> findTouch(int id) const;
    void dropEndedClaims();

    Stage& stage_;
    std::deque<Queued> queue_;
    std::vector<std::shared_ptr<Touch>> current_;
    std::vector<Tap> lastTaps_;
    struct Claim {
        int touchId;
        std::weak_ptr<DisplayObject> claimant;
    };
    std::vector<Claim> claims_;
    double now_ = 0;
};

}  // namespace halvane::runtime
