#pragma once

#include "runtime/display/DisplayObject.h"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace halvane::runtime {

// A display object with children, drawn in order (the last on top). Children are owned here.
//
// Adding dispatches "added" (bubbling) on the child and, when this container is on the stage,
// broadcasts "addedToStage" through the child's subtree; removing dispatches "removed" and
// "removedFromStage" the same way, while the child is still attached.
class DisplayObjectContainer : public DisplayObject {
public:
    DisplayObjectContainer();
    ~DisplayObjectContainer() override;

    // Adds at the top. A child of another container moves here; a child of this one moves to the
    // top. Throws std::invalid_argument for null, for this container itself or one of its ancestors.
    template <class T>
        requires std::derived_from<T, DisplayObject>
    std::shared_ptr<T> addChild(std::shared_ptr<T> child) {
        insertChild(child, numChildren());
        return child;
    }
    // Throws std::out_of_range for an index outside 0..numChildren().
    template <class T>
        requires std::derived_from<T, DisplayObject>
    std::shared_ptr<T> addChildAt(std::shared_ptr<T> child, int index) {
        insertChild(child, index);
        return child;
    }

    // Returns the removed child (null when it was not a child here).
    std::shared_ptr<DisplayObject> removeChild(DisplayObject* child, bool dispose = false);
    std::shared_ptr<DisplayObject> removeChild(const std::shared_ptr<DisplayObject>& child, bool dispose = false) {
        return removeChild(child.get(), dispose);
    }
    std::shared_ptr<DisplayObject> removeChildAt(int index, bool dispose = false);
    // Removes the children from beginIndex to endIndex inclusive; a negative endIndex means the last.
    void removeChildren(int beginIndex = 0, int endIndex = -1, bool dispose = false);

    // Null when the index is out of range.
    DisplayObject* getChildAt(int index) const;
    std::shared_ptr<DisplayObject> childAt(int index) const;
    // The first child with the name (not searched deeper), or null.
    DisplayObject* getChildByName(std::string_view name) const;
    // -1 when it is not a child here.
    int getChildIndex(const DisplayObject* child) const;
    // Throws std::invalid_argument when it is not a child, std::out_of_range for a bad index.
    void setChildIndex(const DisplayObject* child, int index);
    void swapChildren(const DisplayObject* child1, const DisplayObject* child2);
    void swapChildrenAt(int index1, int index2);
    // Stable sort with a less-than comparison.
    void sortChildren(const std::function<bool(const DisplayObject&, const DisplayObject&)>& less);
    int numChildren() const { return static_cast<int>(children_.size()); }
    const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }
    // True for the container itself and for any descendant.
    bool contains(const DisplayObject* object) const;

    // In local coordinates; clips drawing, hit testing and bounds.
    const std::optional<Rectangle>& clipRect() const { return clipRect_; }
    void setClipRect(std::optional<Rectangle> rect) {
        if (clipRect_ == rect) return;
        clipRect_ = std::move(rect);
        markDisplayChanged();
    }

    Rectangle transformedBounds(const Matrix& localToTarget) const override;
    DisplayObject* hitTest(Point localPoint) override;
    void dispose() override;

protected:
    void draw(RenderSupport& support, const Matrix& toStage, double alpha) override;
    void collectListeners(std::string_view type, std::vector<std::shared_ptr<DisplayObject>>& out) override;
    void queueRequestedValidations(ValidationQueue& queue) override;

private:
    void insertChild(std::shared_ptr<DisplayObject> child, int index);

    std::vector<std::shared_ptr<DisplayObject>> children_;
    std::optional<Rectangle> clipRect_;
};

}  // namespace halvane::runtime
