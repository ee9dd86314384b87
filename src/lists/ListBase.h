#pragma once

#include "runtime/list/ScrollList.h"

#include <memory>

namespace halvane {

// The app's base of every list: a hidden list gives back all its item renderers, and so every
// image its cells hold, by setting its collection, renderer factory and typical item aside; showing
// it puts them back and returns to the scroll position it had.
//
// Hiding and showing run on every assignment of the visibility, also when it does not change.
class ListBase : public runtime::ScrollList {
public:
    // The collection in force: the list's own when it has one, otherwise the one set aside.
    std::shared_ptr<runtime::ListCollection> getActiveDataProvider() const;
    // Puts a new empty collection in force (on the list, or in the set-aside slot while hidden).
    void resetActiveDataProvider();

    // The typical item in force, on the list or set aside, like the collection.
    const runtime::ListItem& getActiveTypicalItem() const;
    void setActiveTypicalItem(runtime::ListItem item);

    bool wasHidden() const { return wasHidden_; }
    int currentHorizontalScrollingPosition() const { return currentHorizontalScrollingPosition_; }
    int currentVerticalScrollingPosition() const { return currentVerticalScrollingPosition_; }

    std::string className() const override { return "ListBase"; }

protected:
    void onHide() override;
    void onShow() override;

private:
    runtime::ItemRendererFactory hiddenItemRendererFactory_;
    std::shared_ptr<runtime::ListCollection> hiddenDataProvider_;
    runtime::ListItem hiddenTypicalItem_;
    int currentHorizontalScrollingPosition_ = 0;
    int currentVerticalScrollingPosition_ = 0;
    bool wasHidden_ = false;
};

}  // namespace halvane
