/*
 * Turns the touch events of a display object into a tap callback: it acts when the first touch of
 * an event ends, unclaimed by anyone else and still over the object.
 */
#include "PhotoStreamView/ButtonTap.h"

#include "runtime/Stage.h"
#include "runtime/TouchEvent.h"
#include "runtime/TouchProcessor.h"

namespace halvane {

runtime::Subscription onButtonTap(runtime::DisplayObject& target, std::function<void()> action) {
    // The handler holds a plain pointer: it does not keep the target alive, so it must not run
    // after the target is gone.
    runtime::DisplayObject* raw = &target;
    return target.addEventListener<runtime::TouchEvent>(
        runtime::TouchEvent::TOUCH, [raw, action = std::move(action)](runtime::TouchEvent& e) {
            if (e.touches().empty()) return;
            const runtime::Touch& touch = e.touches().front();
            if (touch.phase() != runtime::TouchPhase::Ended) return;
            runtime::Stage* stage = raw->stage();
            if (stage && stage->touchProcessor().touchClaimant(touch.id())) return;
            if (!raw->hitTest(touch.getLocation(*raw))) return;
            action();
        });
}

}  // namespace halvane
