#pragma once

#include "runtime/list/ListItem.h"

namespace halvane::runtime {

class DisplayObject;
class ScrollList;

// The contract between a ScrollList and the objects that show its items. A renderer is a display
// object (any DisplayObject subclass, e.g. a control) that also derives from this class:
//
//     class PhotoRenderer : public Control, public runtime::IListItemRenderer { ... };
//
// The list sets owner, index and data when it binds the renderer to an item and clears them
// (index -1, empty data) when it unbinds it; a renderer releases what it holds for an item (its
// images) when its data becomes empty. Overrides of the setters call the base.
class IListItemRenderer {
public:
    virtual ~IListItemRenderer() = default;

    int index() const { return index_; }
    virtual void setIndex(int value) { index_ = value; }
    // The list using the renderer; kept while the renderer waits in the list's pool.
    ScrollList* owner() const { return owner_; }
    virtual void setOwner(ScrollList* value) { owner_ = value; }
    const ListItem& data() const { return data_; }
    virtual void setData(const ListItem& value) { data_ = value; }
    bool isSelected() const { return selected_; }
    // Dispatches Event::CHANGE on the renderer when the value changes; the list follows it.
    virtual void setSelected(bool value);

    // The renderer's extent in the layout. By default its bounds in the list; a renderer whose
    // drawing reaches outside its row (a tilted strip) answers its row size instead.
    virtual double layoutWidth() const;
    virtual double layoutHeight() const;

    // The renderer as a display object; null when the class is not one.
    DisplayObject* displayObject();
    const DisplayObject* displayObject() const;

private:
    int index_ = -1;
    ScrollList* owner_ = nullptr;
    ListItem data_;
    bool selected_ = false;
};

}  // namespace halvane::runtime
