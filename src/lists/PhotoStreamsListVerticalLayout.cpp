/*
 * Widens the standard layout's window upwards for the turned strips, then evens out how many rows
 * it reports. The count to hold is kept between calls, so the result depends on earlier scroll
 * positions too.
 */
#include "lists/PhotoStreamsListVerticalLayout.h"

#include "app/Constants.h"

#include <algorithm>
#include <cmath>

namespace halvane {

void PhotoStreamsListVerticalLayout::getVisibleIndicesAtScrollPosition(double scrollX, double scrollY, double width,
                                                                       double height, int itemCount,
                                                                       std::vector<int>& result) {
    const double overhang = turnedOverhang(width);
    // The bottom edge stays put: scrollY 500, height 800 and overhang 60 search from 440 to 1300.
    VerticalLayout::getVisibleIndicesAtScrollPosition(scrollX, scrollY - overhang, width, height + overhang, itemCount,
                                                      result);
    addExtraIndex(itemCount, result);
}

double PhotoStreamsListVerticalLayout::turnedOverhang(double width) {
    const double height = Constants::STRIP_HEIGHT;
    const double angle = Constants::STRIP_ROTATION;
    // The lower corner of the right end, below the row's bottom.
    return std::max(0.0, width * std::sin(angle) + height * std::cos(angle) - height);
}

void PhotoStreamsListVerticalLayout::addExtraIndex(int itemCount, std::vector<int>& indices) {
    const int count = static_cast<int>(indices.size());
    // Holds the highest count so far. After 5 rows, 3 to 6 of ten becomes 3 to 7, and 6 to 9
    // becomes 5 to 9; a larger gap still gains one row.
    if (count > minimalIndicesCount) {
        minimalIndicesCount = count;
        return;
    }
    if (count == 0 || count == minimalIndicesCount) return;
    if (indices.back() < itemCount - 1) {
        indices.push_back(indices.back() + 1);
    } else if (indices.front() > 0) {
        indices.insert(indices.begin(), indices.front() - 1);
    }
}

}  // namespace halvane
