/*
 * Maps the stage's extent back through a list's matrix to the span of list positions it covers.
 */
#include "runtime/list/StageReach.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvane::runtime {

StageReach StageReach::of(const Matrix& m, bool horizontal, double across, double stageExtent) {
    // The screen coordinate along the axis: s = along * k + across * c + t.
    const double k = horizontal ? m.a : m.d;
    const double c = horizontal ? m.c : m.b;
    const double t = horizontal ? m.tx : m.ty;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Dividing by a k near 0 is avoided; the negated test also catches NaN.
    if (!(std::abs(k) > 1e-9) || !std::isfinite(k) || !std::isfinite(c) || !std::isfinite(t)) return {-infinity, infinity};
    double from = infinity, to = -infinity;
    for (double y : {0.0, across}) {
        // With k 1, c 0, t -100 and a stage of 800, the span is 100 to 900. A negative k swaps a
        // and b, hence the minimum and maximum over both.
        const double a = (0 - c * y - t) / k, b = (stageExtent - c * y - t) / k;
        from = std::min({from, a, b});
        to = std::max({to, a, b});
    }
    return {from, to};
}

}  // namespace halvane::runtime
