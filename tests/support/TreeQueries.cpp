/*
 * Searches a display tree for objects by name, class or text, and tells whether an object shows
 * and where its centre is. The lookups wrap their criterion in a predicate and hand it to
 * findAll() or findFirst(), which share one recursive walk. The returned pointers do not own the
 * objects, so they hold only while the objects live.
 */
#include "support/TreeQueries.h"

#include "runtime/display/DisplayObjectContainer.h"

namespace halvane::test {

using runtime::DisplayObject;

namespace {

void collect(DisplayObject& object, const ObjectPredicate& matches, std::vector<DisplayObject*>& out, bool firstOnly) {
    // Ends a first-match search: once out holds an object, the remaining calls for siblings and
    // descendants return here without testing the predicate.
    if (firstOnly && !out.empty()) return;
    // Testing the object before its children gives pre-order, so findFirst() prefers a parent to a
    // matching child.
    if (matches(object)) out.push_back(&object);
    if (auto* container = dynamic_cast<runtime::DisplayObjectContainer*>(&object)) {
        for (auto& child : container->children()) collect(*child, matches, out, firstOnly);
    }
}

}  // namespace

std::vector<DisplayObject*> findAll(DisplayObject& root, const ObjectPredicate& matches) {
    std::vector<DisplayObject*> out;
    collect(root, matches, out, false);
    return out;
}

DisplayObject* findFirst(DisplayObject& root, const ObjectPredicate& matches) {
    std::vector<DisplayObject*> out;
    collect(root, matches, out, true);
    return out.empty() ? nullptr : out.front();
}

std::vector<DisplayObject*> findAllByName(DisplayObject& root, std::string_view name) {
    return findAll(root, [name](const DisplayObject& o) { return o.name() == name; });
}

DisplayObject* findByName(DisplayObject& root, std::string_view name) {
    return findFirst(root, [name](const DisplayObject& o) { return o.name() == name; });
}

std::vector<DisplayObject*> findAllByClassName(DisplayObject& root, std::string_view className) {
    return findAll(root, [className](const DisplayObject& o) { return o.className() == className; });
}

DisplayObject* findByClassName(DisplayObject& root, std::string_view className) {
    return findFirst(root, [className](const DisplayObject& o) { return o.className() == className; });
}

namespace {

ObjectPredicate textMatches(std::string_view text, bool contains) {
    return [text = std::string(text), contains](const DisplayObject& o) {
        std::string shown = o.debugText();
        // Empty text matches nothing in either mode. Without the first check find() would return 0
        // for it and match every object; without the second, every object that shows no text would
        // equal it.
        return contains ? !text.empty() && shown.find(text) != std::string::npos : !shown.empty() && shown == text;
    };
}

}  // namespace

std::vector<DisplayObject*> findAllByText(DisplayObject& root, std::string_view text, bool contains) {
    return findAll(root, textMatches(text, contains));
}

DisplayObject* findByText(DisplayObject& root, std::string_view text, bool contains) {
    return findFirst(root, textMatches(text, contains));
}

bool isEffectivelyVisible(const DisplayObject& object) {
    for (const DisplayObject* o = &object; o; o = o->parent()) {
        if (!o->visible()) return false;
    }
    return true;
}

runtime::Point centerOnStage(const DisplayObject& object) {
    auto bounds = object.getBounds(nullptr);
    return {bounds.x + bounds.width / 2, bounds.y + bounds.height / 2};
}

}  // namespace halvane::test
