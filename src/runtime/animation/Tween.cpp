/*
 * Plays a tween as a small state machine over currentTime_, which is negative while a delay runs
 * and otherwise counts seconds into the cycle. advanceTime spends the frame's time piece by piece:
 * it waits out delays, steps the cycle, lets apply write the eased values and lets endCycle either
 * rewind or complete. cycle_ stays -1 until the first cycle begins, which marks the time when
 * setDelay may still shift the start.
 */
#include "runtime/animation/Tween.h"

#include <algorithm>
#include <cmath>

namespace halvane::runtime {

Tween::Tween(const void* targetId, std::function<bool()> isAlive, double duration, Transition transition)
    : targetId_(targetId), isAlive_(std::move(isAlive)) {
    reset(duration, transition);
}

void Tween::reset(double duration, Transition transition) {
    duration_ = std::isfinite(duration) ? std::max(0.0, duration) : 0.0;
    transition_ = transition ? transition : Transitions::linear;
    properties_.clear();
    delay_ = repeatDelay_ = 0;
    repeatCount_ = 1;
    reverse_ = false;
    onStart_ = onUpdate_ = onRepeat_ = onComplete_ = nullptr;
    next_.reset();
    currentTime_ = 0;
    cycle_ = -1;
    cyclesDone_ = 0;
    progress_ = 0;
    complete_ = stopped_ = false;
}

Tween& Tween::animate(Getter getter, Setter setter, double endValue) {
    // The start value 0 is a placeholder; hasStart being false makes apply read the getter first.
    properties_.push_back({std::move(getter), std::move(setter), 0, endValue, false});
    return *this;
}

Tween& Tween::animateFromTo(Setter setter, double startValue, double endValue) {
    properties_.push_back({nullptr, std::move(setter), startValue, endValue, true});
    return *this;
}

Tween& Tween::setTransition(Transition transition) {
    transition_ = transition ? transition : Transitions::linear;
    return *this;
}

Tween& Tween::setDelay(double seconds) {
    // The delay only shifts a tween that has not begun yet.
    const double delay = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    // Time already waited is kept: 0.5 s into a delay of 2, currentTime_ is -1.5, and a new delay
    // of 3 makes it -2.5. A new delay of 0 makes it 0.5, so the tween begins half a second in.
    if (cycle_ < 0) currentTime_ = currentTime_ + delay_ - delay;
    delay_ = delay;
    return *this;
}

Tween& Tween::setRepeatCount(int count) {
    // A negative count becomes 0, which endCycle treats as endless.
    repeatCount_ = std::max(0, count);
    return *this;
}

Tween& Tween::setRepeatDelay(double seconds) {
    repeatDelay_ = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    return *this;
}

Tween& Tween::setReverse(bool reverse) {
    reverse_ = reverse;
    return *this;
}

Tween& Tween::onStart(Callback callback) {
    onStart_ = std::move(callback);
    return *this;
}
Tween& Tween::onUpdate(Callback callback) {
    onUpdate_ = std::move(callback);
    return *this;
}
Tween& Tween::onRepeat(Callback callback) {
    onRepeat_ = std::move(callback);
    return *this;
}
Tween& Tween::onComplete(Callback callback) {
    onComplete_ = std::move(callback);
    return *this;
}

Tween& Tween::setNextTween(std::shared_ptr<Tween> next) {
    next_ = std::move(next);
    return *this;
}

std::shared_ptr<Animatable> Tween::successor() const { return complete_ ? next_ : nullptr; }

void Tween::advanceTime(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds) || isFinished()) return;
    double remaining = seconds;
    // With a duration of 1, a repeat delay of 0.5 and two cycles, advancing by 1.75 finishes the
    // first cycle, uses 0.5 for the wait and shows the second at 0.25.
    while (remaining > 0 && !isFinished()) {
        if (currentTime_ < 0) {  // delay or repeat delay
            const double wait = -currentTime_;
            if (remaining <= wait) {
                currentTime_ += remaining;
                return;
            }
            remaining -= wait;
            currentTime_ = 0;
        }
        if (!isTargetAlive()) {
            stopped_ = true;
            return;
        }
        const double step = std::min(remaining, duration_ - currentTime_);
        currentTime_ += step;
        remaining -= step;
        if (cycle_ < 0) {
            cycle_ = 0;
            // Runs before apply reads the getters, so values set here become the start values. It
            // may also end the target, hence the second liveness test.
            if (onStart_) onStart_();
            if (!isTargetAlive()) {
                stopped_ = true;
                return;
            }
        }
        apply(duration_ > 0 ? currentTime_ / duration_ : 1.0);
        if (onUpdate_) onUpdate_();
        if (currentTime_ >= duration_) {
            endCycle();
            // A cycle that takes no time at all would otherwise spin for ever.
            if (duration_ + repeatDelay_ <= 0) return;
        }
    }
}

void Tween::apply(double ratio) {
    const bool backwards = reverse_ && (cycle_ % 2 == 1);
    // A backwards cycle retraces the same curve: easeIn at ratio 0.25 gives easeIn(0.75), about
    // 0.42.
    progress_ = transition_(backwards ? 1.0 - ratio : ratio);
    for (auto& property : properties_) {
        if (!property.hasStart) {
            // Read once and kept, so repeats replay from the first start value, not from where the
            // last cycle ended.
            property.start = property.getter ? property.getter() : 0.0;
            property.hasStart = true;
        }
        // The last frame lands exactly on the end value, whatever the rounding of the sum.
        property.setter(progress_ == 1.0 ? property.end
                                         : property.start + (property.end - property.start) * progress_);
    }
}

void Tween::endCycle() {
    if (repeatCount_ > 0) ++cyclesDone_;
    if (repeatCount_ == 0 || cyclesDone_ < repeatCount_) {
        currentTime_ = -repeatDelay_;
        // An endless tween only needs the parity of its cycle; keep the count from overflowing.
        cycle_ = cycle_ < (1 << 30) ? cycle_ + 1 : 2 - cycle_ % 2;
        // Fires as the cycle ends, before the repeat delay is waited out.
        if (onRepeat_) onRepeat_();
    } else {
        // Set before the callback, so isComplete() is already true inside it.
        complete_ = true;
        if (onComplete_) onComplete_();
    }
}

}  // namespace halvane::runtime
