#include "runtime/list/WheelScrolling.h"

#include "runtime/display/Stage.h"
#include "runtime/list/ScrollList.h"

namespace halvane::runtime {

ScrollList* findWheelScrollList(DisplayObject* target, double dx, double dy) {
    for (DisplayObject* object = target; object; object = object->parent()) {
        auto* list = dynamic_cast<ScrollList*>(object);
        if (list && list->acceptsWheel(dx, dy)) return list;
    }
    return nullptr;
}

bool scrollByWheelAt(Stage& stage, double globalX, double globalY, double dx, double dy) {
    ScrollList* list = findWheelScrollList(stage.hitTest({globalX, globalY}), dx, dy);
    return list && list->scrollByWheel(dx, dy);
}

}  // namespace halvane::runtime
