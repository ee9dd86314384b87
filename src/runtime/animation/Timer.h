#pragma once

#include "runtime/events/EventDispatcher.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace halvane::runtime {

class TimerScheduler;

// Dispatches "timer" every `delay` milliseconds while running, and "timerComplete" after the last
// of `repeatCount` ticks (0: it runs until stopped). Driven by a TimerScheduler; a timer may be
// destroyed at any time, also from its own handler.
class Timer : public EventDispatcher {
public:
    static constexpr std::string_view TIMER = Event::TIMER;
    static constexpr std::string_view TIMER_COMPLETE = Event::TIMER_COMPLETE;
    // Shorter delays are raised to this, so a jump in time cannot turn into endless ticks.
    static constexpr double MINIMUM_DELAY_MS = 1;

    // Throws std::invalid_argument for a negative or non-finite delay or a negative repeat count.
    Timer(TimerScheduler& scheduler, double delayMs, int repeatCount = 0);
    ~Timer() override;

    // Starts counting `delay` from the scheduler's now. Starting a running timer does nothing;
    // starting one that has completed begins a new run from a count of 0.
    void start();
    // Stops without changing the count; the next start waits a full delay again.
    void stop();
    // Stops and sets the count back to 0.
    void reset();

    bool running() const { return running_; }
    int currentCount() const { return currentCount_; }
    double delay() const { return delayMs_; }
    // A running timer keeps its next tick and uses the new delay from then on.
    void setDelay(double delayMs);
    int repeatCount() const { return repeatCount_; }
    void setRepeatCount(int count);

private:
    friend class TimerScheduler;

    // One tick at the scheduler's now.
    void tick();

    TimerScheduler* scheduler_;
    double delayMs_ = 0;
    int repeatCount_ = 0;
    int currentCount_ = 0;
    bool running_ = false;
    // Ticks fall at anchor + n × delay, which does not drift over long runs.
    double anchor_ = 0;           // seconds, on the scheduler's clock
    long long ticksSinceAnchor_ = 0;
    double due_ = 0;
    std::uint64_t sequence_ = 0;  // start order, breaks ties between equal due times
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace halvane::runtime
