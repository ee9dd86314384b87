#pragma once

#include "runtime/display/DisplayObject.h"

#include <functional>
#include <string_view>
#include <vector>

namespace halvane::test {

using ObjectPredicate = std::function<bool(const runtime::DisplayObject&)>;

// Every object of the subtree, root included, that matches; in drawing order (pre-order).
std::vector<runtime::DisplayObject*> findAll(runtime::DisplayObject& root, const ObjectPredicate& matches);
// The first match, or null.
runtime::DisplayObject* findFirst(runtime::DisplayObject& root, const ObjectPredicate& matches);

std::vector<runtime::DisplayObject*> findAllByName(runtime::DisplayObject& root, std::string_view name);
runtime::DisplayObject* findByName(runtime::DisplayObject& root, std::string_view name);
// By className() (the class as written in the code, no namespace).
std::vector<runtime::DisplayObject*> findAllByClassName(runtime::DisplayObject& root, std::string_view className);
runtime::DisplayObject* findByClassName(runtime::DisplayObject& root, std::string_view className);
// By debugText(): the whole text, or (contains) a part of it.
std::vector<runtime::DisplayObject*> findAllByText(runtime::DisplayObject& root, std::string_view text,
                                                   bool contains = false);
runtime::DisplayObject* findByText(runtime::DisplayObject& root, std::string_view text, bool contains = false);

// By C++ type.
template <class T>
std::vector<T*> findAllOfType(runtime::DisplayObject& root) {
    std::vector<T*> result;
    for (auto* object : findAll(root, [](const runtime::DisplayObject& o) { return dynamic_cast<const T*>(&o); }))
        result.push_back(dynamic_cast<T*>(object));
    return result;
}
template <class T>
T* findOfType(runtime::DisplayObject& root) {
    return dynamic_cast<T*>(findFirst(root, [](const runtime::DisplayObject& o) { return dynamic_cast<const T*>(&o); }));
}

// Visible all the way up to the stage (or to the top of a detached tree).
bool isEffectivelyVisible(const runtime::DisplayObject& object);
// The centre of the object's bounds on the stage: where a tap lands on it.
runtime::Point centerOnStage(const runtime::DisplayObject& object);

}  // namespace halvane::test
