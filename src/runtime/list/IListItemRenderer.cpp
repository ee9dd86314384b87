/*
 * Default behaviour for item renderers, which reach their display object by a dynamic_cast across
 * to the other base of the concrete class.
 */
#include "runtime/list/IListItemRenderer.h"

#include "runtime/display/DisplayObject.h"

namespace halvane::runtime {

void IListItemRenderer::setSelected(bool value) {
    // Setting the same value dispatches nothing. The new value is stored before the event, so
    // listeners already read it from isSelected.
    if (value == selected_) return;
    selected_ = value;
    if (auto* object = displayObject()) object->dispatchEventWith(Event::CHANGE);
}

double IListItemRenderer::layoutWidth() const {
    const auto* object = displayObject();
    return object ? object->width() : 0;
}

double IListItemRenderer::layoutHeight() const {
    const auto* object = displayObject();
    return object ? object->height() : 0;
}

DisplayObject* IListItemRenderer::displayObject() { return dynamic_cast<DisplayObject*>(this); }

const DisplayObject* IListItemRenderer::displayObject() const { return dynamic_cast<const DisplayObject*>(this); }

}  // namespace halvane::runtime
