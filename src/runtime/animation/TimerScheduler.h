#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace halvane::runtime {

class Timer;

// Fires the app's Timers. The application loop owns it and calls advanceTo(now) once per frame,
// before the juggler; tests drive it with a manual clock. Times are in seconds.
class TimerScheduler {
public:
    explicit TimerScheduler(double nowSeconds = 0) : now_(nowSeconds) {}
    ~TimerScheduler();
    TimerScheduler(const TimerScheduler&) = delete;
    TimerScheduler& operator=(const TimerScheduler&) = delete;

    // Fires every tick due up to nowSeconds in the order they fall due (ties in start order), as
    // many ticks per timer as fit if time jumped. While a tick is handled, now() is that tick's
    // time, so a timer started from a handler counts from it. Timers started, stopped or destroyed
    // by handlers are honoured at once; an exception from a handler propagates. Time never goes
    // backwards: an earlier now is ignored.
    void advanceTo(double nowSeconds);
    double now() const { return now_; }

    // Timers running.
    std::size_t runningCount() const;
    // When the next tick falls due; unset while no timer runs.
    std::optional<double> nextDueTime() const;

private:
    friend class Timer;

    void attach(Timer* timer);
    void detach(Timer* timer);
    std::uint64_t nextSequence() { return ++sequence_; }
    Timer* nextDue(double limit) const;

    double now_;
    std::uint64_t sequence_ = 0;
    std::vector<Timer*> timers_;  // null entries were detached during a walk
    int walkDepth_ = 0;
};

}  // namespace halvane::runtime
