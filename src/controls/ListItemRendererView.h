#pragma once

#include "graphics/Control.h"

#include <any>

namespace halvane {

// Base of the views that list item renderers show.
class ListItemRendererView : public Control {
public:
    // Forgets the shown item and releases what is held for it.
    virtual void clear() {}
    // Shows this item; each view knows the type its list gives (std::any_cast).
    virtual void setData(const std::any& data) { (void)data; }
};

}  // namespace halvane
