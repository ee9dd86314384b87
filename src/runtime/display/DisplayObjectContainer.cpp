/*
 * Keeps an ordered list of owned children and carries out tree operations by recursing through it.
 * Adding goes through insertChild and removal through removeChildAt, which keep children_ and each
 * child's parent_ in step. Both run event handlers halfway through, and those handlers may change
 * the tree, so the code checks the parent again after dispatching and does not rely on earlier
 * indices. Drawing walks the list forwards and hit testing walks it backwards, so the child drawn
 * last is the first to be hit. Changes to the list end in markDisplayChanged.
 */
#include "runtime/display/DisplayObjectContainer.h"

#include "runtime/display/Stage.h"
#include "runtime/display/ValidationQueue.h"
#include "runtime/events/Event.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace halvane::runtime {

DisplayObjectContainer::DisplayObjectContainer() = default;

DisplayObjectContainer::~DisplayObjectContainer() {
    // Children held elsewhere must not point back at a dead parent.
    for (auto& child : children_) child->parent_ = nullptr;
}

// Takes the child by value, so this reference keeps it alive while it is detached from its old
// parent, which may have been its only owner. All arguments are checked before anything is
// changed.
void DisplayObjectContainer::insertChild(std::shared_ptr<DisplayObject> child, int index) {
    if (!child) throw std::invalid_argument("Cannot add a null display object");
    if (index < 0 || index > numChildren())
        throw std::out_of_range("Invalid child index " + std::to_string(index));
    // Walks from this container up to the root. Finding the child on that path means the insertion
    // would close a cycle, and the recursive walks would then never end.
    for (const DisplayObject* object = this; object; object = object->parent_) {
        if (object == child.get())
            throw std::invalid_argument("An object cannot be added as a child to itself or one of its children");
    }

    // Already a child here, so it is only reordered and no added or removed events are sent. The
    // list does not grow, so the index is capped at the last position: with 3 children, addChild
    // passes 3 and the child goes to 2.
    if (child->parent_ == this) {
        setChildIndex(child.get(), std::min(index, numChildren() - 1));
        return;
    }
    child->removeFromParent();
    // Handlers of the removal may have changed this container.
    index = std::min(index, numChildren());
    children_.insert(children_.begin() + index, child);
    markDisplayChanged();
    // Set before the dispatch, so that "added" can bubble from the child up through this
    // container.
    child->parent_ = this;
    child->dispatchEventWith(Event::ADDED, true);
    // A handler of "added" may have taken the child away again, so the parent is compared once
    // more before the broadcast.
    if (stage() && child->parent_ == this) child->broadcastEventWith(Event::ADDED_TO_STAGE);
    // What the subtree asked for while off the stage is laid out before it is first drawn.
    if (Stage* onStage = stage(); onStage && child->parent_ == this)
        child->queueRequestedValidations(onStage->validationQueue());
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(DisplayObject* child, bool dispose) {
    int index = getChildIndex(child);
    // A null pointer also ends here, because insertChild never stores null and the search
    // therefore finds no match.
    if (index < 0) return nullptr;
    return removeChildAt(index, dispose);
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChildAt(int index, bool dispose) {
    if (index < 0 || index >= numChildren())
        throw std::out_of_range("Invalid child index " + std::to_string(index));
    // This copy keeps the child alive through the handlers and the erase, and is what the caller
    // receives.
    std::shared_ptr<DisplayObject> child = children_[static_cast<std::size_t>(index)];
    // Sent while parent_ is still set, so the event can bubble through this container and its
    // ancestors.
    child->dispatchEventWith(Event::REMOVED, true);
    if (stage() && child->parent_ == this) child->broadcastEventWith(Event::REMOVED_FROM_STAGE);
    // A handler may already have moved or removed it.
    if (child->parent_ == this) {
        child->parent_ = nullptr;
        // Searched again by pointer, since handlers may have added or removed siblings and shifted
        // the index.
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it != children_.end()) children_.erase(it);
        markDisplayChanged();
    }
    if (dispose) child->dispose();
    return child;
}

void DisplayObjectContainer::removeChildren(int beginIndex, int endIndex, bool dispose) {
    if (endIndex < 0 || endIndex >= numChildren()) endIndex = numChildren() - 1;
    // Removes at beginIndex each time, because later children move down into the gap, while i only
    // counts the removals. With 5 children and the range 1 to 3, index 1 is removed three times,
    // leaving the original first and last. The second condition stops the loop if handlers have
    // already emptied the range.
    for (int i = beginIndex; i <= endIndex && beginIndex < numChildren(); ++i) removeChildAt(beginIndex, dispose);
}

DisplayObject* DisplayObjectContainer::getChildAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

// Unlike getChildAt, this shares ownership, so the result stays valid after the child is removed.
std::shared_ptr<DisplayObject> DisplayObjectContainer::childAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

DisplayObject* DisplayObjectContainer::getChildByName(std::string_view name) const {
    for (auto& child : children_) {
        if (child->name() == name) return child.get();
    }
    return nullptr;
}

int DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) return static_cast<int>(i);
    }
    return -1;
}

// The index is the child's final position, counted after it has been taken out. Moving A to 2 in
// A, B, C, D first leaves B, C, D and then gives B, C, A, D.
void DisplayObjectContainer::setChildIndex(const DisplayObject* child, int index) {
    int oldIndex = getChildIndex(child);
    if (oldIndex < 0) throw std::invalid_argument("Not a child of this container");
    if (index < 0 || index >= numChildren())
        throw std::out_of_range("Invalid child index " + std::to_string(index));
    if (oldIndex == index) return;
    auto held = children_[static_cast<std::size_t>(oldIndex)];
    children_.erase(children_.begin() + oldIndex);
    children_.insert(children_.begin() + index, std::move(held));
    markDisplayChanged();
}

void DisplayObjectContainer::swapChildren(const DisplayObject* child1, const DisplayObject* child2) {
    int index1 = getChildIndex(child1);
    int index2 = getChildIndex(child2);
    if (index1 < 0 || index2 < 0) throw std::invalid_argument("Not a child of this container");
    swapChildrenAt(index1, index2);
}

void DisplayObjectContainer::swapChildrenAt(int index1, int index2) {
    if (index1 < 0 || index1 >= numChildren() || index2 < 0 || index2 >= numChildren())
        throw std::out_of_range("Invalid child index");
    std::swap(children_[static_cast<std::size_t>(index1)], children_[static_cast<std::size_t>(index2)]);
    markDisplayChanged();
}

// Children that compare equal keep their drawing order. The comparison must be a strict weak
// ordering, as std::stable_sort requires.
void DisplayObjectContainer::sortChildren(const std::function<bool(const DisplayObject&, const DisplayObject&)>& less) {
    std::stable_sort(children_.begin(), children_.end(),
                     [&](const auto& a, const auto& b) { return less(*a, *b); });
    markDisplayChanged();
}

// Climbs from the object to the root, so the cost depends on its depth and not on the size of this
// subtree. Null gives false.
bool DisplayObjectContainer::contains(const DisplayObject* object) const {
    for (; object; object = object->parent_) {
        if (object == this) return true;
    }
    return false;
}

// Joins the children's bounds in target space, then limits them to the clip rectangle. Each
// child's matrix is applied before localToTarget, since it maps the child into this container's
// space.
Rectangle DisplayObjectContainer::transformedBounds(const Matrix& localToTarget) const {
    Rectangle bounds;
    bool any = false;
    for (auto& child : children_) {
        Rectangle childBounds = child->transformedBounds(child->transformationMatrix().then(localToTarget));
        // The first child's bounds replace the default rectangle instead of being joined with it,
        // which would wrongly pull the origin into the result.
        if (!any) {
            bounds = childBounds;
            any = true;
        } else {
            double l = std::min(bounds.left(), childBounds.left());
            double t = std::min(bounds.top(), childBounds.top());
            double r = std::max(bounds.right(), childBounds.right());
            double b = std::max(bounds.bottom(), childBounds.bottom());
            // Built from edges: children spanning 0 to 10 and 20 to 30 horizontally give a left of
            // 0 and a width of 30.
            bounds = {l, t, r - l, b - t};
        }
    }
    if (!any) bounds = DisplayObject::transformedBounds(localToTarget);
    if (clipRect_) bounds = bounds.intersection(localToTarget.transform(*clipRect_));
    return bounds;
}

DisplayObject* DisplayObjectContainer::hitTest(Point localPoint) {
    if (!visible() || !touchable()) return nullptr;
    if (clipRect_ && !clipRect_->contains(localPoint)) return nullptr;
    // Goes from the topmost child down, and the first hit wins. The decrement sits in the
    // condition because the index is unsigned and must not pass below zero inside the body.
    for (auto i = children_.size(); i-- > 0;) {
        DisplayObject* child = children_[i].get();
        const Matrix& m = child->transformationMatrix();
        // A matrix with determinant 0, such as a scale of 0, has no inverse, so the point cannot
        // be mapped into the child.
        if (m.determinant() == 0) continue;
        if (DisplayObject* target = child->hitTest(m.inverted().transform(localPoint))) return target;
    }
    // The container is not a target itself; a point that misses the children hits nothing here.
    return nullptr;
}

void DisplayObjectContainer::dispose() {
    if (isDisposed()) return;
    for (auto i = children_.size(); i-- > 0;) {
        // One child's dispose may remove several siblings, so an index from the earlier size can
        // now lie past the end.
        if (i >= children_.size()) continue;
        // Held: a child's dispose may take it out of this list, which may be its only owner.
        std::shared_ptr<DisplayObject> child = children_[i];
        child->dispose();
    }
    DisplayObject::dispose();
}

void DisplayObjectContainer::draw(RenderSupport& support, const Matrix& toStage, double alpha) {
    // The clip rectangle is local, while the support expects stage coordinates.
    if (clipRect_) support.pushClipRect(toStage.transform(*clipRect_));
    // Index walk with a held reference: drawing may lay out controls that change their own children.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        std::shared_ptr<DisplayObject> child = children_[i];
        child->render(support, toStage, alpha);
    }
    // Undoes the push above, so that siblings drawn later are not clipped by this container.
    if (clipRect_) support.popClipRect();
}

// Collects depth first, this object before its children. The list holds shared pointers, so the
// collected objects stay alive while the caller uses it.
void DisplayObjectContainer::collectListeners(std::string_view type,
                                              std::vector<std::shared_ptr<DisplayObject>>& out) {
    DisplayObject::collectListeners(type, out);
    for (auto& child : children_) child->collectListeners(type, out);
}

void DisplayObjectContainer::queueRequestedValidations(ValidationQueue& queue) {
    // A hidden branch is walked when it is shown.
    if (!visible()) return;
    DisplayObject::queueRequestedValidations(queue);
    for (auto& child : children_) child->queueRequestedValidations(queue);
}

}  // namespace halvane::runtime
