/*
 * Counts time towards a delay and makes the call when it is reached, carrying surplus time into
 * the next round.
 */
#include "runtime/animation/DelayedCall.h"

#include <algorithm>
#include <cmath>

namespace halvane::runtime {

DelayedCall::DelayedCall(std::function<void()> call, double delay) { reset(std::move(call), delay); }

void DelayedCall::reset(std::function<void()> call, double delay) {
    call_ = std::move(call);
    delay_ = std::isfinite(delay) ? std::max(0.0, delay) : 0.0;
    currentTime_ = 0;
    callsMade_ = 0;
    complete_ = false;
}

DelayedCall& DelayedCall::setRepeatCount(int count) {
    // Negative counts become 0, which repeats for ever.
    repeatCount_ = std::max(0, count);
    return *this;
}

void DelayedCall::advanceTime(double seconds) {
    // Written as a negation so that NaN is refused too.
    if (!(seconds > 0) || !std::isfinite(seconds) || complete_) return;
    double remaining = seconds;
    while (remaining > 0 && !complete_) {
        // Stops at each due time: with endless repeats and a 0.5 delay, advancing 1.2 makes two
        // calls and leaves about 0.2.
        const double step = std::min(remaining, delay_ - currentTime_);
        currentTime_ += step;
        remaining -= step;
        if (currentTime_ < delay_) return;
        if (repeatCount_ > 0) ++callsMade_;
        currentTime_ = 0;
        // State first: the call may throw, or reset this object.
        complete_ = repeatCount_ > 0 && callsMade_ >= repeatCount_;
        if (call_) call_();
        if (delay_ <= 0) return;  // one call per frame for a call repeated without delay
    }
}

}  // namespace halvane::runtime
