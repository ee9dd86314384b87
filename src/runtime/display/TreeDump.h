#pragma once

#include <nlohmann/json_fwd.hpp>

namespace halvane::runtime {

class DisplayObject;

// The display tree as JSON: for each object "className", "name", "bounds" on the stage
// {"x", "y", "width", "height"}, "visible", "alpha", "text" (when the object shows one) and, for
// containers, "children" bottom to top.
nlohmann::json dumpTree(const DisplayObject& root);

}  // namespace halvane::runtime
