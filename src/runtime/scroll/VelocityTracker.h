#pragma once

#include "runtime/core/Geometry.h"

#include <array>
#include <cstddef>

namespace halvane::runtime {

// Estimates how fast a touch moves from its recent positions, for the throw at its release, as
// phones do: a least-squares line through the distinct samples of the last HORIZON seconds before
// the newest, and nothing when the finger has rested STOPPED seconds or more since it last moved.
// Samples are timed by their input events, so several in one frame stay apart. Positions in
// pixels, times in seconds, velocities in pixels per second.
class VelocityTracker {
public:
    static constexpr double HORIZON = 0.1;
    static constexpr double STOPPED = 0.04;

    // Samples come in time order. One at the time of the newest replaces it (coalesced events);
    // one at the newest's position adds nothing (a release or a report where the finger rests);
    // one earlier than the newest starts the tracking over.
    void addSample(double timeSeconds, Point position);
    void clear() { count_ = 0; }
    std::size_t sampleCount() const { return count_; }

    // The velocity at nowSeconds (the release's time); zero with fewer than two samples in the
    // horizon or when the newest is STOPPED or more before now.
    Point velocity(double nowSeconds) const;

private:
    struct Sample {
        double time;
        Point position;
    };
    static constexpr std::size_t CAPACITY = 20;

    const Sample& sample(std::size_t ageIndex) const;  // 0 = newest

    std::array<Sample, CAPACITY> samples_{};
    std::size_t newest_ = 0;
    std::size_t count_ = 0;
};

}  // namespace halvane::runtime
