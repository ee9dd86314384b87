/*
 * Follows one touch at a time by its id, from its start on a row to its end, and drops it when the
 * list gives one of the chosen notices.
 */
#include "controls/RowTouch.h"

#include "runtime/display/TouchEvent.h"
#include "runtime/list/ScrollList.h"

namespace halvane {

const runtime::Touch* RowTouch::ended(runtime::TouchEvent& event, runtime::DisplayObject& row) {
    if (id_ < 0) {
        if (const runtime::Touch* began = event.getTouch(&row, runtime::TouchPhase::Began)) id_ = began->id();
        return nullptr;
    }
    // The end is matched by id alone, so it counts even when it happens off the row.
    for (const runtime::Touch& touch : event.touches()) {
        if (touch.id() != id_ || touch.phase() != runtime::TouchPhase::Ended) continue;
        id_ = -1;
        return &touch;
    }
    return nullptr;
}

void RowTouch::forgetOn(runtime::ScrollList* list, std::initializer_list<std::string_view> types) {
    // Notices of an earlier list are dropped first, so repeated calls replace rather than add.
    notices_.clear();
    if (!list) return;
    for (std::string_view type : types) notices_ += list->addEventListener(type, [this] { forget(); });
}

}  // namespace halvane
