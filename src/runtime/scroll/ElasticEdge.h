#pragma once

namespace halvane::runtime {

// The give of a list at its ends: content dragged beyond the scroll range follows the finger
// only partly, a throw past an end overshoots a little, and on release it springs back.
// Positions are scroll positions in pixels; times in seconds since the release.
struct ElasticEdge {
    // Share of the finger's movement beyond an edge that the content follows.
    static constexpr double DEFAULT_ELASTICITY = 0.33;
    // Share of a throw's travel beyond an edge that is kept before springing back.
    static constexpr double DEFAULT_THROW_ELASTICITY = 0.05;
    static constexpr double DEFAULT_SPRING_BACK_DURATION = 0.5;

    // A maximum below the minimum (content smaller than the view) counts as the minimum.
    ElasticEdge(double minimum, double maximum);

    double maximumPosition() const { return maximum < minimum ? minimum : maximum; }
    double clamp(double position) const;
    bool isBeyond(double position) const { return clamp(position) != position; }

    // Where content dragged to `raw` (start + finger movement) is shown.
    double resist(double raw) const;
    // The raw drag position that shows `shown`: where a drag that begins beyond an edge starts.
    double unresist(double shown) const;
    // Where a throw aimed at `target` beyond an edge turns back.
    double throwOvershoot(double target) const;

    // Position `seconds` after letting go at `from`, easing out onto the nearest edge.
    double springBack(double from, double seconds) const;
    bool springBackFinished(double seconds) const { return seconds >= springBackDuration; }

    double minimum;
    double maximum;
    double elasticity = DEFAULT_ELASTICITY;
    double throwElasticity = DEFAULT_THROW_ELASTICITY;
    double springBackDuration = DEFAULT_SPRING_BACK_DURATION;
};

}  // namespace halvane::runtime
