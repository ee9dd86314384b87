#pragma once

#include "runtime/events/Event.h"
#include "runtime/list/IListItemRenderer.h"

#include <string_view>

namespace halvane::runtime {

// "rendererAdd" (a renderer has been bound to an item: index and data are set) and
// "rendererRemove" (it is about to be unbound: index and data are still those of the item).
class RendererEvent : public Event {
public:
    RendererEvent(std::string_view type, IListItemRenderer& renderer) : Event(type), renderer_(renderer) {}
    IListItemRenderer& renderer() const { return renderer_; }

private:
    IListItemRenderer& renderer_;
};

}  // namespace halvane::runtime
