#pragma once

#include "runtime/Geometry.h"

#include <array>
#include <cstddef>

namespace halvane::runtime {

// Estimates how fast a touch moves from its recent positions, for the throw at its release.
// Positions in pixels, times in seconds, velocities in pixels per second.
class VelocityTracker {
public:
    // Only samples this recent count; a finger that rested longer before lifting throws nothing.
    static constexpr double DEFAULT_WINDOW = 0.1;

    explicit VelocityTracker(double windowSeconds = DEFAULT_WINDOW) : window_(windowSeconds) {}

    // Samples come in time order. One at the time of the newest replaces it (coalesced events);
    // one earlier than the newest starts the tracking over.
    void addSample(double timeSeconds, Point position);
    void clear() { count_ = 0; }
    std::size_t sampleCount() const { return count_; }

    // Least-squares fit over the samples within the window before nowSeconds; zero when fewer
    // than two are that recent.
    Point velocity(double nowSeconds) const;

private:
    struct Sample {
        double time;
        Point position;
    };
    static constexpr std::size_t CAPACITY = 20;

    const Sample& sample(std::size_t ageIndex) const;  // 0 = newest

    double window_;
    std::array<Sample, CAPACITY> samples_{};
    std::size_t newest_ = 0;
    std::size_t count_ = 0;
};

}  // namespace halvane::runtime
