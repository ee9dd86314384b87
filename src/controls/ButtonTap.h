#pragma once

#include "runtime/display/DisplayObject.h"
#include "runtime/events/EventDispatcher.h"

#include <functional>

namespace halvane::runtime {
class TouchEvent;
}

namespace halvane {

// True for the end of a touch that stayed on `target`: not when the finger slid off, nor when a
// list took the touch to scroll.
bool isTapEnd(runtime::TouchEvent& event, runtime::DisplayObject& target);

// Calls `action` at each tap end on `target`. The subscription ends the listening.
[[nodiscard]] runtime::Subscription onButtonTap(runtime::DisplayObject& target, std::function<void()> action);

}  // namespace halvane
