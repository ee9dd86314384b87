/*
 * Runs the root of the display tree: it broadcasts frame and key events to the objects below,
 * validates before drawing and limits hits to the viewport. Frame and key events live on the stack
 * for the length of one broadcast.
 */
#include "runtime/display/Stage.h"

#include "runtime/events/EnterFrameEvent.h"
#include "runtime/events/KeyboardEvent.h"

#include <cmath>

namespace halvane::runtime {

Stage::Stage(double stageWidth, double stageHeight, std::uint32_t color)
    : stageWidth_(stageWidth), stageHeight_(stageHeight), color_(color),
      touchProcessor_(std::make_unique<TouchProcessor>(*this)) {
    isStage_ = true;
}

Stage::~Stage() = default;

void Stage::setStageSize(double width, double height) {
    if (width == stageWidth_ && height == stageHeight_) return;
    stageWidth_ = width;
    stageHeight_ = height;
    markDisplayChanged();
    // Sent after both fields are stored, so handlers read the new size.
    dispatchEventWith(Event::RESIZE);
}

// Infinity, NaN, zero and negative values all become 160.
void Stage::setDpi(double dpi) { dpi_ = std::isfinite(dpi) && dpi > 0 ? dpi : DEFAULT_DPI; }

bool Stage::dispatchKeyEvent(std::string_view type, int keyCode, unsigned modifiers, bool repeat) {
    KeyboardEvent event(type, keyCode, modifiers, repeat);
    broadcastEvent(event);
    return !event.isDefaultPrevented();
}

void Stage::advanceEnterFrame(double passedTime) {
    EnterFrameEvent event(passedTime);
    broadcastEvent(event);
}

bool Stage::hasEnterFrameListeners() {
    // Gathers listeners from the whole tree on each call, so the cost grows with the number of
    // objects.
    std::vector<std::shared_ptr<DisplayObject>> listeners;
    collectListeners(Event::ENTER_FRAME, listeners);
    return !listeners.empty();
}

void Stage::validate() { validationQueue_.validate(); }

void Stage::render(RenderSupport& support) {
    // Layout has to settle before the tree is walked for drawing.
    validate();
    DisplayObjectContainer::render(support, Matrix::identity(), 1.0);
}

DisplayObject* Stage::hitTest(Point localPoint) {
    if (!visible() || !touchable()) return nullptr;
    // The right and bottom edges lie outside: on a stage 800 wide, 799.5 can hit and 800 cannot.
    if (localPoint.x < 0 || localPoint.y < 0 || localPoint.x >= stageWidth_ || localPoint.y >= stageHeight_)
        return nullptr;
    DisplayObject* target = DisplayObjectContainer::hitTest(localPoint);
    return target ? target : this;
}

}  // namespace halvane::runtime
