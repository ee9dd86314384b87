#pragma once

#include "runtime/events/EventDispatcher.h"

#include <initializer_list>
#include <string_view>

namespace halvane::runtime {
class DisplayObject;
class ScrollList;
class Touch;
class TouchEvent;
}  // namespace halvane::runtime

namespace halvane {

// The touch a list row follows from its start on the row to its end. The row's owner list makes it
// forget the touch when it scrolls, since a touch that turns into a scroll is no tap.
class RowTouch {
public:
    // The end of the followed touch (once), or null; a touch that begins on `row` is followed.
    const runtime::Touch* ended(runtime::TouchEvent& event, runtime::DisplayObject& row);
    void forget() { id_ = -1; }
    // Forgets the touch at each of the list's notices of these types; a null list stops that.
    void forgetOn(runtime::ScrollList* list, std::initializer_list<std::string_view> types);
    // -1 while no touch is followed.
    int id() const { return id_; }

private:
    int id_ = -1;
    runtime::SubscriptionBag notices_;
};

}  // namespace halvane
