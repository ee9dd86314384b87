#pragma once

namespace halvane::runtime {

// The glide of content released while moving: the speed falls by a constant share every
// millisecond (friction) until it is too slow to see, so the rest position is known at release
// and a list can move it onto a page or an edge before the glide begins.
// Positions in pixels, velocities in pixels per second, times in seconds since the release;
// the deceleration rate is the share of the velocity kept per millisecond.
class ThrowSimulation {
public:
    static constexpr double DEFAULT_DECELERATION_RATE = 0.998;
    // A throw ends once slower than this (0.02 pixel per millisecond).
    static constexpr double MINIMUM_VELOCITY = 20;

    // Throws std::invalid_argument for a rate outside (0, 1) or a non-finite start or velocity.
    ThrowSimulation(double start, double velocity, double decelerationRate = DEFAULT_DECELERATION_RATE);

    // How far and how long a free throw at `velocity` goes (distance signed like the velocity).
    static double distanceFor(double velocity, double decelerationRate = DEFAULT_DECELERATION_RATE);
    static double durationFor(double velocity, double decelerationRate = DEFAULT_DECELERATION_RATE);

    // Aims the glide at another rest position (a page, an edge), keeping its duration and its
    // slowing curve. A throw too slow to glide at all takes minimumDuration instead.
    void retarget(double target, double minimumDuration = 0);
    // Ends the glide where its free path reaches target (an edge it runs into): the same curve,
    // cut short, so the content keeps its speed up to that point. A target that is not on the
    // free path (behind the start or beyond the rest position) is retargeted instead.
    void stopAt(double target);

    double start() const { return start_; }
    double target() const { return target_; }
    double duration() const { return duration_; }
    double decelerationRate() const { return rate_; }

    double positionAt(double seconds) const;
    double velocityAt(double seconds) const;
    bool isFinished(double seconds) const { return seconds >= duration_; }

private:
    // Share of the way covered after `seconds`: 0 at the release, 1 at the end.
    double coveredAt(double seconds) const;

    double start_;
    double velocity_;
    double target_;
    double duration_;
    double rate_;
};

}  // namespace halvane::runtime
