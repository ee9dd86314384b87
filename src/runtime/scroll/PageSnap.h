#pragma once

#include <cmath>

namespace halvane::runtime {

// Pages of a paged list: which page a release lands on, and where that page lies.
// Positions in pixels from 0 to maximumPosition; velocities in pixels per second, positive
// towards higher scroll positions.
struct PageSnap {
    // A release faster than this turns to the next page in its direction (2 inches per second at
    // 160 dpi); a slower one settles on the nearest page.
    static constexpr double DEFAULT_MINIMUM_THROW_VELOCITY = 320;

    PageSnap(double pageSize, double maximumPosition, double minimumThrowVelocity = DEFAULT_MINIMUM_THROW_VELOCITY);

    int pageCount() const;
    int nearestPage(double position) const;
    // One page on at most from the page boundary behind the position, so a throw never skips pages.
    int targetPage(double position, double velocity) const;
    double positionOf(int page) const;

    double pageSize;
    double maximumPosition;
    double minimumThrowVelocity;

private:
    int clampPage(double page) const;
};

// Rounds a scroll position to a whole device pixel, halves upward on both sides of zero, so the
// content does not shimmer while it moves.
inline double snapToPixel(double position, double contentScale = 1) {
    return std::floor(position * contentScale + 0.5) / contentScale;
}

}  // namespace halvane::runtime
