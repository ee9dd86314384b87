/*
 * Switches a button on or off by changing touchability and opacity together.
 */
#include "controls/ButtonBase.h"

namespace halvane {

void ButtonBase::setEnabled(bool value) {
    setTouchable(value);
    setAlpha(value ? 1.0 : 0.5);
}

}  // namespace halvane
