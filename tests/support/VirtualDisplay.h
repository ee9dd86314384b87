#pragma once

namespace halvane::test {

// Makes sure an X display is reachable: keeps $DISPLAY when set, else starts Xvfb on a free
// display number for the rest of the process (it ends with the process) and sets $DISPLAY.
// False when neither works.
bool ensureDisplay();

}  // namespace halvane::test
