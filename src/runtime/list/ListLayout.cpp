/*
 * Keeps a table of item starts and sizes along one axis and searches it for the items in view.
 * Changes only mark the table stale; prepare rebuilds it in one pass, so it must run after a
 * change and before positions are read. Changed settings also call the listener, while filing,
 * inserting, removing or resetting sizes does not, which leaves the caller to lay out again.
 */
#include "runtime/list/ListLayout.h"

#include <algorithm>

namespace halvane::runtime {

namespace {

void assign(double& field, double value, bool& changed) {
    if (field == value) return;
    field = value;
    changed = true;
}

}  // namespace

// The stale mark is set before the listener runs, so a listener that calls prepare at once gets
// rebuilt positions.
void ListLayout::invalidate() {
    dirty_ = true;
    if (changed_) changed_();
}

// An equal value returns early, so setting the same size again during a layout does not ask for
// another one.
void ListLayout::update(double& field, double value) {
    if (field == value) return;
    field = value;
    invalidate();
}

void ListLayout::setGap(double value) { update(gap_, value); }
void ListLayout::setPaddingTop(double value) { update(paddingTop_, value); }
void ListLayout::setPaddingRight(double value) { update(paddingRight_, value); }
void ListLayout::setPaddingBottom(double value) { update(paddingBottom_, value); }
void ListLayout::setPaddingLeft(double value) { update(paddingLeft_, value); }
void ListLayout::setTypicalItemSize(double value) { update(typicalSize_, value); }
void ListLayout::setUnknownItemSize(double value) { update(unknownSize_, value); }

// Compares all four sides before notifying, so the listener runs at most once instead of once per
// side.
void ListLayout::setPadding(double value) {
    bool changed = false;
    assign(paddingTop_, value, changed);
    assign(paddingRight_, value, changed);
    assign(paddingBottom_, value, changed);
    assign(paddingLeft_, value, changed);
    if (changed) invalidate();
}

void ListLayout::setHasVariableItemDimensions(bool value) {
    if (variable_ == value) return;
    variable_ = value;
    invalidate();
}

double ListLayout::itemSize(int index) const {
    if (variable_) {
        const double measured = measuredItemSize(index);
        // Zero is a valid measured size; only a negative one means unmeasured.
        if (measured >= 0) return measured;
    }
    return typicalSize_ > 0 ? typicalSize_ : unknownSize_;
}

double ListLayout::measuredItemSize(int index) const {
    if (index < 0 || index >= static_cast<int>(measured_.size())) return -1;
    return measured_[static_cast<std::size_t>(index)];
}

bool ListLayout::setMeasuredItemSize(int index, double size) {
    if (index < 0) return false;
    // Entries skipped over are filled with -1: filing index 5 into an empty table makes six
    // entries, the first five unmeasured.
    if (index >= static_cast<int>(measured_.size())) measured_.resize(static_cast<std::size_t>(index) + 1, -1);
    double& slot = measured_[static_cast<std::size_t>(index)];
    if (slot == size) return false;
    slot = size;
    dirty_ = true;
    // Only a layout that reads measured sizes moves.
    return variable_;
}

// Shifts the later sizes so each stays with its item. An index past the end needs no entry, as it
// reads as unmeasured anyway.
void ListLayout::insertItemAt(int index) {
    if (index >= 0 && index <= static_cast<int>(measured_.size())) measured_.insert(measured_.begin() + index, -1);
    dirty_ = true;
}

void ListLayout::removeItemAt(int index) {
    if (index >= 0 && index < static_cast<int>(measured_.size())) measured_.erase(measured_.begin() + index);
    dirty_ = true;
}

void ListLayout::forgetItemAt(int index) {
    if (index >= 0 && index < static_cast<int>(measured_.size())) measured_[static_cast<std::size_t>(index)] = -1;
    dirty_ = true;
}

void ListLayout::resetItems(int count, const std::function<bool(int)>& keepsSize) {
    const auto size = static_cast<std::size_t>(std::max(0, count));
    if (keepsSize) {
        // Resizing keeps the old sizes at their indices and marks added ones unmeasured, so
        // keepsSize only decides which old sizes survive.
        measured_.resize(size, -1);
        for (std::size_t i = 0; i < size; ++i) {
            if (!keepsSize(static_cast<int>(i))) measured_[i] = -1;
        }
    } else {
        measured_.assign(size, -1);
    }
    dirty_ = true;
}

void ListLayout::prepare(const ListCollection* items, int itemCount) {
    // Sizes may be derived from the collection by a subclass, so another collection makes the
    // table stale even at the same count.
    if (items != items_) {
        items_ = items;
        dirty_ = true;
    }
    itemCount = std::max(0, itemCount);
    if (!dirty_ && itemCount == static_cast<int>(starts_.size())) return;
    starts_.resize(static_cast<std::size_t>(itemCount));
    sizes_.resize(static_cast<std::size_t>(itemCount));
    double position = paddingBefore();
    for (int i = 0; i < itemCount; ++i) {
        // Negative sizes count as zero. With a gap of zero or more the starts then never decrease,
        // which the binary search for visible items relies on.
        const double size = std::max(0.0, itemSize(i));
        starts_[static_cast<std::size_t>(i)] = position;
        sizes_[static_cast<std::size_t>(i)] = size;
        position += size + gap_;
    }
    // Takes off the gap added after the last item. With padding 10 at both ends, gap 5 and sizes
    // 20 and 30, the starts are 10 and 35, and the content size is 70 - 5 + 10 = 75.
    if (itemCount > 0) position -= gap_;
    contentSize_ = position + paddingAfter();
    dirty_ = false;
}

double ListLayout::itemStart(int index) const {
    if (index < 0 || index >= static_cast<int>(starts_.size())) return paddingBefore();
    return starts_[static_cast<std::size_t>(index)];
}

void ListLayout::getVisibleIndicesAtScrollPosition(double scrollX, double scrollY, double width, double height,
                                                   int itemCount, std::vector<int>& result) {
    result.clear();
    const double from = isVertical() ? scrollY : scrollX;
    const double extent = isVertical() ? height : width;
    const double to = from + extent;
    // Limited to the items placed by the last prepare, so a larger itemCount cannot read past the
    // table.
    const int count = std::min(itemCount, static_cast<int>(starts_.size()));
    if (extent <= 0 || count <= 0) return;
    // Binary search for the first item that ends after the start of the view (an empty item
    // counts where it starts).
    auto endsBeforeView = [&](int i) {
        const double start = starts_[static_cast<std::size_t>(i)];
        const double size = sizes_[static_cast<std::size_t>(i)];
        // With the view starting at 100, an item from 80 to 100 is left out, while an empty item
        // at 100 is kept.
        return size > 0 ? start + size <= from : start < from;
    };
    int low = 0, high = count;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (endsBeforeView(middle)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // If every item ends before the view, low equals count and nothing is added. An item starting
    // exactly at the view's end is left out.
    for (int i = low; i < count && starts_[static_cast<std::size_t>(i)] < to; ++i) result.push_back(i);
}

}  // namespace halvane::runtime
