#pragma once

#include <functional>

namespace halvane {

// Calendar time for the records: milliseconds since 1970-01-01 00:00 UTC. The loop's runtime::Clock
// is monotonic and cannot date a post, so relative times read this one; tests replace its source.
class WallClock {
public:
    using Source = std::function<double()>;

    static double now();
    // An empty source restores the system's time.
    static void setSource(Source source);
};

// Holds the wall clock at a fixed time for as long as it lives (tests).
class ScopedWallClock {
public:
    explicit ScopedWallClock(double nowMilliseconds) : now_(nowMilliseconds) {
        WallClock::setSource([this] { return now_; });
    }
    ~ScopedWallClock() { WallClock::setSource(nullptr); }
    ScopedWallClock(const ScopedWallClock&) = delete;
    ScopedWallClock& operator=(const ScopedWallClock&) = delete;

    void set(double nowMilliseconds) { now_ = nowMilliseconds; }

private:
    double now_;
};

}  // namespace halvane
