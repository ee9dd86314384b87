/*
 * Decides when finger movement becomes a drag by comparing it with inches times dpi, 12.8 pixels
 * with the defaults; the constructor replaces unusable values, so neither factor is negative or
 * non-finite.
 */
#include "runtime/scroll/DragThreshold.h"

#include <cmath>

namespace halvane::runtime {

DragThreshold::DragThreshold(double dpi_, double inches_)
    : dpi(std::isfinite(dpi_) && dpi_ > 0 ? dpi_ : DEFAULT_DPI),
      inches(std::isfinite(inches_) && inches_ >= 0 ? inches_ : DEFAULT_INCHES) {}

bool DragThreshold::passed(double distancePixels) const { return std::abs(distancePixels) >= pixels(); }

DragAxis DragThreshold::startingAxis(double dx, double dy, bool horizontal, bool vertical) const {
    const bool h = horizontal && passed(dx);
    const bool v = vertical && passed(dy);
    // The strict comparison gives a tie to horizontal, as for (20, -20).
    if (h && v) return std::abs(dy) > std::abs(dx) ? DragAxis::Vertical : DragAxis::Horizontal;
    if (h) return DragAxis::Horizontal;
    if (v) return DragAxis::Vertical;
    return DragAxis::None;
}

double DragThreshold::dragOrigin(double start, double moved) const {
    if (!passed(moved)) return start;
    return moved > 0 ? start + pixels() : start - pixels();
}

}  // namespace halvane::runtime
