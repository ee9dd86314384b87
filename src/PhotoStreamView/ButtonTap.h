#pragma once

#include "runtime/DisplayObject.h"
#include "runtime/EventDispatcher.h"

#include <functional>

namespace halvane {

// Calls `action` when a touch on `target` ends on it: not when the finger slid off, nor when a
// list took the touch to scroll. The subscription ends the listening.
[[nodiscard]] runtime::Subscription onButtonTap(runtime::DisplayObject& target, std::function<void()> action);

}  // namespace halvane
