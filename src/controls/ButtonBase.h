#pragma once

#include "graphics/Control.h"

namespace halvane {

// A button's enabled state, held as its touchability: a disabled button is drawn at half opacity
// and takes no touches. Buttons dispatch no click; owners act when a touch on them ends.
class ButtonBase : public Control {
public:
    bool enabled() const { return touchable(); }
    void setEnabled(bool value);
};

}  // namespace halvane
