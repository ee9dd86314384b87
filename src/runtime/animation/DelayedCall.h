#pragma once

#include "runtime/animation/Animatable.h"

#include <functional>

namespace halvane::runtime {

// Calls a function after a delay in seconds, once or repeatedly, when advanced by a juggler.
class DelayedCall : public Animatable {
public:
    DelayedCall(std::function<void()> call, double delay);

    // Starts over with a new function and delay; the repeat count is kept.
    void reset(std::function<void()> call, double delay);

    // How often the call is made: 1 (the default) once, 0 for ever.
    DelayedCall& setRepeatCount(int count);
    int repeatCount() const { return repeatCount_; }
    double delay() const { return delay_; }
    // Seconds since the last call (or the start).
    double currentTime() const { return currentTime_; }
    bool isComplete() const { return complete_; }

    void advanceTime(double seconds) override;
    bool isFinished() const override { return complete_; }

private:
    std::function<void()> call_;
    double delay_ = 0;
    double currentTime_ = 0;
    int repeatCount_ = 1;
    int callsMade_ = 0;
    bool complete_ = false;
};

}  // namespace halvane::runtime
