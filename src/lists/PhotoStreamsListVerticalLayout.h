#pragma once

#include "runtime/list/VerticalLayout.h"

namespace halvane {

// A vertical layout that never reports fewer visible rows than it once did, short of the list's
// ends: when the rows in view are fewer (a tall title row scrolled away, a spacer), one more row
// is added below, or above at the end. The list then keeps the renderer of a row about to enter
// instead of unbinding and rebinding one at every step.
class PhotoStreamsListVerticalLayout : public runtime::VerticalLayout {
public:
    void getVisibleIndicesAtScrollPosition(double scrollX, double scrollY, double width, double height,
                                           int itemCount, std::vector<int>& result) override;
    // Applies the rule to the indices of the standard layout (ascending, consecutive).
    void addExtraIndex(int itemCount, std::vector<int>& indices);

    int minimalIndicesCount = 0;
};

}  // namespace halvane
