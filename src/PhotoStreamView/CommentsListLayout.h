#pragma once

#include "runtime/list/VerticalLayout.h"

#include <functional>
#include <vector>

namespace halvane {

// The comments list's layout: rows stacked top to bottom, and only the rows within the part of
// the view that is on the stage count as visible, so a list sliding in from below the screen lays
// out its rows as they come into sight rather than all in the frame it is filled.
class CommentsListLayout : public runtime::VerticalLayout {
public:
    // How much of the view's height, from its top, is on the stage; none set: all of it.
    void setVisibleHeight(std::function<double()> visibleHeight) { visibleHeight_ = std::move(visibleHeight); }

    void getVisibleIndicesAtScrollPosition(double scrollX, double scrollY, double width, double height,
                                           int itemCount, std::vector<int>& result) override;

private:
    std::function<double()> visibleHeight_;
};

}  // namespace halvane
