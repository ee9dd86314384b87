#pragma once

#include "runtime/list/IListItemRenderer.h"

#include <functional>
#include <memory>

namespace halvane::runtime {

// Makes a new item renderer for a ScrollList: an object that is both a display object and an
// IListItemRenderer, created with std::make_shared. The list pools the renderers it makes.
using ItemRendererFactory = std::function<std::shared_ptr<IListItemRenderer>()>;

}  // namespace halvane::runtime
