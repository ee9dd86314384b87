#pragma once

#include "runtime/core/Geometry.h"

namespace halvane::runtime {

// The span along a list's axis (local x for a horizontal list, local y for a vertical one) of the
// band it draws (across the axis from 0 to `across`) that falls within the stage's extent along
// the same screen axis. A turned list that draws outside its view shows more of its content at
// one end than its view holds. Only the stage's extent along the axis counts, so the span does not
// change as the list moves across it. The whole axis when the list lies across the screen axis.
struct StageReach {
    double from;
    double to;

    static StageReach of(const Matrix& localToStage, bool horizontal, double across, double stageExtent);
};

}  // namespace halvane::runtime
