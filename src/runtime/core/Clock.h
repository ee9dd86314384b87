#pragma once

#include <atomic>
#include <chrono>

namespace halvane::runtime {

// The source of time for the loop, timers and tweens. Seconds on a monotonic scale.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

class SystemClock final : public Clock {
public:
    double now() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

// Time that moves only when told: tests and stepped headless runs. Stepped on the event thread;
// other threads (the network thread's time-outs) may read it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0) : now_(start) {}
    double now() const override { return now_.load(std::memory_order_relaxed); }
    void advance(double seconds) { now_.store(now() + seconds, std::memory_order_relaxed); }
    void set(double seconds) { now_.store(seconds, std::memory_order_relaxed); }

private:
    std::atomic<double> now_;
};

}  // namespace halvane::runtime
