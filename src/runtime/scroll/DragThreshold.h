#pragma once

namespace halvane::runtime {

enum class DragAxis { None, Horizontal, Vertical };

// How far a touch must move before it becomes a drag: a physical distance, so it feels the same
// on every screen. Distances in pixels, the threshold in inches.
struct DragThreshold {
    static constexpr double DEFAULT_INCHES = 0.08;
    // Assumed when the screen does not report its density.
    static constexpr double DEFAULT_DPI = 160;

    // A dpi that is unknown (0, negative or not a number) counts as DEFAULT_DPI.
    explicit DragThreshold(double dpi = DEFAULT_DPI, double inches = DEFAULT_INCHES);

    double pixels() const { return inches * dpi; }
    bool passed(double distancePixels) const;

    // The axis a touch that has moved (dx, dy) from where it began starts dragging along, among
    // the enabled axes; None while it is below the threshold on them. When both pass, the one
    // moved further wins, so a list nested in a list across it can tell whose drag it is by
    // asking with both axes enabled.
    DragAxis startingAxis(double dx, double dy, bool horizontal = true, bool vertical = true) const;

    // Where a drag counts from along one axis, once the touch has moved `moved` from `start`: the
    // start moved by the threshold towards the finger, so the content follows the finger from the
    // threshold on, without a jump and without losing the movement so far. The start itself while
    // under the threshold.
    double dragOrigin(double start, double moved) const;

    double dpi;
    double inches;
};

}  // namespace halvane::runtime
