#pragma once

#include <functional>
#include <vector>

namespace halvane::runtime {

class ListCollection;

// Places a list's items one after another along an axis, with a gap between them and padding
// around them, and answers which items a view at a scroll position shows. It never touches the
// renderers: the list measures them and files the sizes here, so items that have not been shown
// take the typical item's size. Subclasses may override itemSize (sizes known from the data)
// and getVisibleIndicesAtScrollPosition (e.g. one extra row).
class ListLayout {
public:
    enum class Axis { Horizontal, Vertical };

    explicit ListLayout(Axis axis) : axis_(axis) {}
    virtual ~ListLayout() = default;
    ListLayout(const ListLayout&) = delete;
    ListLayout& operator=(const ListLayout&) = delete;

    Axis axis() const { return axis_; }
    bool isVertical() const { return axis_ == Axis::Vertical; }

    double gap() const { return gap_; }
    void setGap(double value);
    double paddingTop() const { return paddingTop_; }
    double paddingRight() const { return paddingRight_; }
    double paddingBottom() const { return paddingBottom_; }
    double paddingLeft() const { return paddingLeft_; }
    void setPaddingTop(double value);
    void setPaddingRight(double value);
    void setPaddingBottom(double value);
    void setPaddingLeft(double value);
    void setPadding(double value);
    // Off: every item takes the typical item's size. On: each item its measured size.
    bool hasVariableItemDimensions() const { return variable_; }
    void setHasVariableItemDimensions(bool value);

    // The size along the axis of the item at index: its measured size when sizes vary and it has
    // been measured, otherwise the typical item's.
    virtual double itemSize(int index) const;

    // The indices of the items that a view of width × height at the scroll position overlaps,
    // ascending, written into result (which is cleared first).
    virtual void getVisibleIndicesAtScrollPosition(double scrollX, double scrollY, double width, double height,
                                                   int itemCount, std::vector<int>& result);

    // The list's collection, for subclasses that size items from their data; may be null.
    const ListCollection* items() const { return items_; }

    // --- Kept up to date by the list.

    // Rebuilds the positions when something changed since the last call.
    void prepare(const ListCollection* items, int itemCount);
    int itemCount() const { return static_cast<int>(starts_.size()); }
    // Where the item starts along the axis (content coordinates, after the leading padding).
    double itemStart(int index) const;
    // The length of the content along the axis, padding included.
    double contentSize() const { return contentSize_; }
    double paddingBefore() const { return isVertical() ? paddingTop_ : paddingLeft_; }
    double paddingAfter() const { return isVertical() ? paddingBottom_ : paddingRight_; }
    double crossPaddingBefore() const { return isVertical() ? paddingLeft_ : paddingTop_; }
    double crossPaddingAfter() const { return isVertical() ? paddingRight_ : paddingBottom_; }

    double typicalItemSize() const { return typicalSize_; }
    void setTypicalItemSize(double value);
    // Files a renderer's size; true when it changes the layout.
    bool setMeasuredItemSize(int index, double size);
    // Negative when not measured.
    double measuredItemSize(int index) const;
    void insertItemAt(int index);
    void removeItemAt(int index);
    void forgetItemAt(int index);
    // Every item unmeasured, except those for which keepsSize(index) holds.
    void resetItems(int count, const std::function<bool(int)>& keepsSize = {});

    // Called when a setting changes, so the list lays out again.
    void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

protected:
    // Marks the positions stale and tells the list.
    void invalidate();

private:
    void update(double& field, double value);

    Axis axis_;
    double gap_ = 0;
    double paddingTop_ = 0, paddingRight_ = 0, paddingBottom_ = 0, paddingLeft_ = 0;
    bool variable_ = false;
    double typicalSize_ = 0;
    // Fallback for unmeasured items while no typical size is known, so that a first layout binds
    // a view's worth of items rather than all of them.
    double unknownSize_ = 0;
    std::vector<double> measured_;
    std::vector<double> starts_;
    std::vector<double> sizes_;
    double contentSize_ = 0;
    bool dirty_ = true;
    const ListCollection* items_ = nullptr;
    std::function<void()> changed_;

    friend class ListDataViewPort;
    void setUnknownItemSize(double value);
};

}  // namespace halvane::runtime
