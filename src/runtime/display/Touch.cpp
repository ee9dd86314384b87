#include "runtime/display/Touch.h"

#include "runtime/display/DisplayObject.h"
#include "runtime/display/DisplayObjectContainer.h"

#include <algorithm>

namespace halvane::runtime {

const char* toString(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Stationary: return "stationary";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Hover: return "hover";
    }
    return "unknown";
}

DisplayObject* Touch::target() const { return target_.lock().get(); }

Point Touch::getLocation(const DisplayObject& space) const { return space.globalToLocal({globalX_, globalY_}); }

Point Touch::getPreviousLocation(const DisplayObject& space) const {
    return space.globalToLocal({previousGlobalX_, previousGlobalY_});
}

Point Touch::getMovement(const DisplayObject& space) const {
    Point now = getLocation(space);
    Point before = getPreviousLocation(space);
    return {now.x - before.x, now.y - before.y};
}

bool Touch::isTouching(const DisplayObject* object) const {
    return object && std::find(chainIds_.begin(), chainIds_.end(), object) != chainIds_.end();
}

void Touch::setPosition(double x, double y) {
    previousGlobalX_ = positioned_ ? globalX_ : x;
    previousGlobalY_ = positioned_ ? globalY_ : y;
    globalX_ = x;
    globalY_ = y;
    positioned_ = true;
}

void Touch::setTarget(DisplayObject* target) {
    chainIds_.clear();
    chain_.clear();
    target_ = target ? target->weak_from_this() : std::weak_ptr<DisplayObject>();
    for (DisplayObject* object = target; object; object = object->parent()) {
        chainIds_.push_back(object);
        chain_.push_back(object->weak_from_this());
    }
}

std::vector<std::shared_ptr<DisplayObject>> Touch::lockBubbleChain() const {
    std::vector<std::shared_ptr<DisplayObject>> chain;
    chain.reserve(chain_.size());
    for (auto& link : chain_) {
        if (auto object = link.lock()) chain.push_back(std::move(object));
    }
    return chain;
}

}  // namespace halvane::runtime
