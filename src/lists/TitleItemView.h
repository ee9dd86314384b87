#pragma once

#include "controls/ListItemRendererView.h"

namespace halvane {

// The first row of a list of strips, supplied by the screen that owns the list. setData receives
// the list's title item as a runtime::ListItem (the text "Title", or an object of the screen's).
// A subclass sets neededHeight each time it lays itself out: the height the row takes in the list,
// which may be less than what it draws (the first strip then overlaps its lower part).
class TitleItemView : public ListItemRendererView {
public:
    double neededHeight = 0;

    std::string className() const override { return "TitleItemView"; }
};

}  // namespace halvane
