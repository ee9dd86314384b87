#pragma once

#include "runtime/list/ListLayout.h"

namespace halvane::runtime {

// Items stacked top to bottom.
class VerticalLayout : public ListLayout {
public:
    VerticalLayout() : ListLayout(Axis::Vertical) {}
};

}  // namespace halvane::runtime
