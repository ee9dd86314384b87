/*
 * Divides a scroll range into pages and picks the one a release settles on, clamped to the pages
 * that exist.
 */
#include "runtime/scroll/PageSnap.h"

#include <algorithm>

namespace halvane::runtime {

namespace {
// Page arithmetic on positions that are sums of fractions.
constexpr double EPSILON = 1e-9;
}  // namespace

PageSnap::PageSnap(double pageSize_, double maximumPosition_, double minimumThrowVelocity_)
    : pageSize(pageSize_), maximumPosition(std::max(0.0, maximumPosition_)),
      minimumThrowVelocity(minimumThrowVelocity_) {}

int PageSnap::pageCount() const {
    if (!(pageSize > 0)) return 1;
    // A partial last page counts: maximum 250 with size 100 gives ceil(2.5) + 1 = 4 pages, the
    // last one resting at 250.
    return static_cast<int>(std::ceil(maximumPosition / pageSize - EPSILON)) + 1;
}

int PageSnap::clampPage(double page) const {
    return static_cast<int>(std::clamp(page, 0.0, static_cast<double>(pageCount() - 1)));
}

int PageSnap::nearestPage(double position) const {
    if (!(pageSize > 0)) return 0;
    return clampPage(std::floor(position / pageSize + 0.5));
}

int PageSnap::targetPage(double position, double velocity) const {
    if (!(pageSize > 0)) return 0;
    const double pages = position / pageSize;
    // From 1.4 pages a fast throw lands on 2 forwards or 1 backwards; from exactly 2 it lands on 3
    // or 1.
    if (velocity > minimumThrowVelocity) return clampPage(std::floor(pages + EPSILON) + 1);
    if (velocity < -minimumThrowVelocity) return clampPage(std::ceil(pages - EPSILON) - 1);
    return nearestPage(position);
}

double PageSnap::positionOf(int page) const {
    return std::clamp(page * pageSize, 0.0, maximumPosition);
}

}  // namespace halvane::runtime
