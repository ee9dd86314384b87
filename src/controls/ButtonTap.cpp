/*
 * Decides whether a touch event is a completed tap on an object, and runs an action for each one.
 */
#include "controls/ButtonTap.h"

#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/display/TouchProcessor.h"

namespace halvane {

bool isTapEnd(runtime::TouchEvent& event, runtime::DisplayObject& target) {
    if (event.touches().empty()) return false;
    const runtime::Touch& touch = event.touches().front();
    if (touch.phase() != runtime::TouchPhase::Ended || touch.cancelled()) return false;
    // A claimed touch belongs to another object, such as a scrolling list, so its end is no tap.
    runtime::Stage* stage = target.stage();
    if (stage && stage->touchProcessor().touchClaimant(touch.id())) return false;
    return target.hitTest(touch.getLocation(target)) != nullptr;
}

runtime::Subscription onButtonTap(runtime::DisplayObject& target, std::function<void()> action) {
    // A plain pointer keeps the listener from owning its own target.
    runtime::DisplayObject* raw = &target;
    return target.addEventListener<runtime::TouchEvent>(
        runtime::TouchEvent::TOUCH, [raw, action = std::move(action)](runtime::TouchEvent& e) {
            if (isTapEnd(e, *raw)) action();
        });
}

}  // namespace halvane
