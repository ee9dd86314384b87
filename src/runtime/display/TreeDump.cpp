#include "runtime/display/TreeDump.h"

#include "runtime/display/DisplayObjectContainer.h"

#include <nlohmann/json.hpp>

namespace halvane::runtime {

namespace {

nlohmann::json dumpObject(const DisplayObject& object, const Matrix& toStage) {
    Rectangle bounds = object.transformedBounds(toStage);
    nlohmann::json node = {
        {"className", object.className()},
        {"name", object.name()},
        {"bounds", {{"x", bounds.x}, {"y", bounds.y}, {"width", bounds.width}, {"height", bounds.height}}},
        {"visible", object.visible()},
        {"alpha", object.alpha()},
    };
    if (std::string text = object.debugText(); !text.empty()) node["text"] = std::move(text);
    if (auto* container = dynamic_cast<const DisplayObjectContainer*>(&object)) {
        nlohmann::json children = nlohmann::json::array();
        for (auto& child : container->children())
            children.push_back(dumpObject(*child, child->transformationMatrix().then(toStage)));
        node["children"] = std::move(children);
    }
    return node;
}

}  // namespace

nlohmann::json dumpTree(const DisplayObject& root) {
    return dumpObject(root, root.getTransformationMatrix(nullptr));
}

}  // namespace halvane::runtime
