#pragma once

#include "runtime/list/VerticalLayout.h"

namespace halvane {

// A vertical layout that never reports fewer visible rows than it once did, short of the list's
// ends: when the rows in view are fewer (a tall title row scrolled away, a spacer), one more row
// is added below, or above at the end. The list then keeps the renderer of a row about to enter
// instead of unbinding and rebinding one at every step.
//
// Rows count as in view by their turned bounds: a strip is turned about its top-left corner, so
// its right end reaches below its row's rectangle, and a row that has just left the top still
// shows that end at the top-right corner.
class PhotoStreamsListVerticalLayout : public runtime::VerticalLayout {
public:
    void getVisibleIndicesAtScrollPosition(double scrollX, double scrollY, double width, double height,
                                           int itemCount, std::vector<int>& result) override;
    // Applies the rule to the indices of the standard layout (ascending, consecutive).
    void addExtraIndex(int itemCount, std::vector<int>& indices);

    // How far a turned strip as wide as the view reaches below its row's rectangle.
    static double turnedOverhang(double width);

    int minimalIndicesCount = 0;
};

}  // namespace halvane
