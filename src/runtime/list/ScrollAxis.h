#pragma once

#include "runtime/scroll/ElasticEdge.h"
#include "runtime/scroll/ThrowSimulation.h"

#include <optional>

namespace halvane::runtime {

// The scroll position along one axis of a list and its motion: following a drag (with give at
// the edges), then a throw, a page snap or a spring back onto an edge, and eased moves asked for
// by code or the wheel. Positions run from 0 to maximum(); velocities are in positions per second.
class ScrollAxis {
public:
    struct Settings {
        bool elasticEdges = true;
        double elasticity = ElasticEdge::DEFAULT_ELASTICITY;
        double throwElasticity = ElasticEdge::DEFAULT_THROW_ELASTICITY;
        double springBackDuration = ElasticEdge::DEFAULT_SPRING_BACK_DURATION;
        double decelerationRate = ThrowSimulation::DEFAULT_DECELERATION_RATE;
        bool snapToPages = false;
        // Zero or less: no pages.
        double pageSize = 0;
        double pageThrowDuration = 0.5;
        bool snapToPixels = false;
    };

    Settings settings;

    double position() const { return position_; }
    double maximum() const { return maximum_; }
    // Below 0 counts as 0; with pixel snapping it is rounded up to a whole pixel, so the rest
    // positions at both ends are whole too.
    void setMaximum(double value);
    double clamp(double position) const;
    bool isBeyondEdge() const { return clamp(position_) != position_; }

    // Jumps there at once, ending any motion.
    void setPosition(double position);

    // A drag starts from the position shown, also one beyond an edge.
    void beginDrag();
    // The drag has moved the content by offset positions since it began.
    void dragBy(double offset);
    // The finger lifts: throw, snap to a page or spring back.
    void release(double velocity);
    // An eased move to target over duration seconds (at once when duration is not positive).
    void animateTo(double target, double duration);

    bool isAnimating() const { return motion_ != Motion::None; }
    // Where the current motion comes to rest; the position when there is none.
    double restPosition() const;
    void advance(double seconds);
    // Ends the motion where it is; a position beyond an edge moves onto the edge.
    void stop();

private:
    enum class Motion { None, Glide, Ease, SpringBack };

    ElasticEdge edge() const;
    double snap(double position) const;
    void startEase(double target, double duration);
    void startSpringBack();
    void finishMotion();

    double position_ = 0;
    double maximum_ = 0;
    double dragStart_ = 0;
    Motion motion_ = Motion::None;
    std::optional<ThrowSimulation> glide_;
    double from_ = 0;
    double to_ = 0;
    double duration_ = 0;
    double elapsed_ = 0;
};

}  // namespace halvane::runtime
