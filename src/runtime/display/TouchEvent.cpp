#include "runtime/display/TouchEvent.h"

namespace halvane::runtime {

TouchEvent::TouchEvent(std::vector<Touch> touches, double timestamp)
    : Event(TOUCH, true), touches_(std::move(touches)), timestamp_(timestamp) {}

std::vector<const Touch*> TouchEvent::getTouches(const DisplayObject* target, std::optional<TouchPhase> phase) const {
    std::vector<const Touch*> result;
    for (auto& touch : touches_) {
        if (touch.isTouching(target) && (!phase || touch.phase() == *phase)) result.push_back(&touch);
    }
    return result;
}

const Touch* TouchEvent::getTouch(const DisplayObject* target, std::optional<TouchPhase> phase, int id) const {
    for (auto& touch : touches_) {
        if (touch.isTouching(target) && (!phase || touch.phase() == *phase) && (id < 0 || touch.id() == id))
            return &touch;
    }
    return nullptr;
}

bool TouchEvent::interactsWith(const DisplayObject* target) const {
    for (auto& touch : touches_) {
        if (touch.isTouching(target) && touch.phase() != TouchPhase::Ended) return true;
    }
    return false;
}

}  // namespace halvane::runtime
