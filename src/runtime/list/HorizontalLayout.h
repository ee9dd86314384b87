#pragma once

#include "runtime/list/ListLayout.h"

namespace halvane::runtime {

// Items side by side, left to right.
class HorizontalLayout : public ListLayout {
public:
    HorizontalLayout() : ListLayout(Axis::Horizontal) {}
};

}  // namespace halvane::runtime
