/*
 * Keeps one timer's count and due time and turns each tick into events. The scheduler holds raw
 * pointers, so the constructor attaches and the destructor detaches. It picks running timers by
 * due_ and calls tick, which settles its state before dispatching, so handlers may restart, stop
 * or retime the timer.
 */
#include "runtime/animation/Timer.h"

#include "runtime/animation/TimerScheduler.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace halvane::runtime {

namespace {

double checkedDelay(double delayMs) {
    if (!std::isfinite(delayMs) || delayMs < 0) {
        throw std::invalid_argument("Timer delay must be a finite number of milliseconds >= 0, got " +
                                    std::to_string(delayMs));
    }
    return std::max(delayMs, Timer::MINIMUM_DELAY_MS);
}

int checkedRepeatCount(int count) {
    if (count < 0) throw std::invalid_argument("Timer repeat count must be >= 0, got " + std::to_string(count));
    return count;
}

}  // namespace

// Arguments are checked before attach, so a throwing constructor leaves no pointer behind.
Timer::Timer(TimerScheduler& scheduler, double delayMs, int repeatCount)
    : scheduler_(&scheduler), delayMs_(checkedDelay(delayMs)), repeatCount_(checkedRepeatCount(repeatCount)) {
    scheduler_->attach(this);
}

Timer::~Timer() {
    if (scheduler_) scheduler_->detach(this);
}

void Timer::start() {
    if (running_ || !scheduler_) return;
    // Only a completed run restarts from 0; stopped after 2 of 5 ticks, it has 3 left.
    if (repeatCount_ > 0 && currentCount_ >= repeatCount_) currentCount_ = 0;
    running_ = true;
    anchor_ = scheduler_->now();
    ticksSinceAnchor_ = 0;
    due_ = anchor_ + delayMs_ / 1000.0;
    sequence_ = scheduler_->nextSequence();
}

void Timer::stop() { running_ = false; }

void Timer::reset() {
    running_ = false;
    currentCount_ = 0;
}

void Timer::setDelay(double delayMs) {
    delayMs_ = checkedDelay(delayMs);
    // Moves the anchor so that due_ stays put: with due_ at 1 s and a new delay of 200 ms it
    // becomes 0.8, and the following tick falls at 0.8 + 2 × 0.2 = 1.2.
    anchor_ = due_ - delayMs_ / 1000.0;
    ticksSinceAnchor_ = 0;
}

void Timer::setRepeatCount(int count) { repeatCount_ = checkedRepeatCount(count); }

void Timer::tick() {
    ++currentCount_;
    const bool last = repeatCount_ > 0 && currentCount_ >= repeatCount_;
    // Counted from the due time, not from now, so a jump in time catches up tick by tick.
    ++ticksSinceAnchor_;
    due_ = anchor_ + static_cast<double>(ticksSinceAnchor_ + 1) * delayMs_ / 1000.0;
    // Cleared before the dispatch, so a handler can call start() for a new run.
    if (last) running_ = false;

    // A handler may destroy this timer; the registry outlives it for the length of a dispatch.
    std::weak_ptr<bool> alive = alive_;
    dispatchEventWith(TIMER);
    if (last && !alive.expired()) dispatchEventWith(TIMER_COMPLETE);
}

}  // namespace halvane::runtime
