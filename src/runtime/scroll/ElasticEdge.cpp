/*
 * Bends scroll positions outside the range: the methods clamp to find the nearest edge, then scale
 * or ease only the part beyond it, so positions within the range come back unchanged.
 */
#include "runtime/scroll/ElasticEdge.h"

#include "runtime/animation/Transitions.h"

#include <algorithm>

namespace halvane::runtime {

ElasticEdge::ElasticEdge(double minimum_, double maximum_) : minimum(minimum_), maximum(maximum_) {}

double ElasticEdge::clamp(double position) const { return std::clamp(position, minimum, maximumPosition()); }

double ElasticEdge::resist(double raw) const {
    const double edge = clamp(raw);
    // With a range of 0 to 1000 and elasticity 0.33, raw 1100 shows at 1033, and unresist(1033)
    // gives 1100 back.
    return edge + (raw - edge) * elasticity;
}

double ElasticEdge::unresist(double shown) const {
    const double edge = clamp(shown);
    if (edge == shown || elasticity <= 0) return shown;
    return edge + (shown - edge) / elasticity;
}

double ElasticEdge::throwOvershoot(double target) const {
    const double edge = clamp(target);
    return edge + (target - edge) * throwElasticity;
}

double ElasticEdge::springBack(double from, double seconds) const {
    const double edge = clamp(from);
    if (seconds >= springBackDuration || springBackDuration <= 0) return edge;
    const double ratio = std::max(0.0, seconds) / springBackDuration;
    return from + (edge - from) * Transitions::easeOut(ratio);
}

}  // namespace halvane::runtime
