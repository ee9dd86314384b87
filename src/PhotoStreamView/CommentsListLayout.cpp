/*
 * Cuts the height used to find visible rows down to what the callback reports, kept between 0 and
 * the full height.
 */
#include "PhotoStreamView/CommentsListLayout.h"

#include <algorithm>

namespace halvane {

void CommentsListLayout::getVisibleIndicesAtScrollPosition(double scrollX, double scrollY, double width,
                                                           double height, int itemCount, std::vector<int>& result) {
    // For a view 600 high, a report of 200 gives 200, a negative one 0 and infinity 600.
    if (visibleHeight_) height = std::clamp(visibleHeight_(), 0.0, height);
    VerticalLayout::getVisibleIndicesAtScrollPosition(scrollX, scrollY, width, height, itemCount, result);
}

}  // namespace halvane
