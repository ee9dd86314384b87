#pragma once

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/list/ItemRendererFactory.h"
#include "runtime/list/ListCollection.h"
#include "runtime/list/ListItem.h"
#include "runtime/list/ListLayout.h"

#include <memory>
#include <optional>
#include <vector>

namespace halvane::runtime {

class ScrollList;

// The content of a ScrollList: the item renderers bound to the items in view, placed by the
// layout, and the pool they return to. It follows the collection by index, measures the typical
// item and the renderers for the layout, and tells its list (which scrolls it) through
// "rendererAdd", "rendererRemove" and "change" (selection) dispatched on the list.
class ListDataViewPort : public DisplayObjectContainer {
public:
    explicit ListDataViewPort(ScrollList& owner);
    ~ListDataViewPort() override;

    const std::shared_ptr<ListCollection>& dataProvider() const { return dataProvider_; }
    // Null sets the collection aside, its rows' measured sizes following its edits. The next
    // collection keeps the measured size of each item equal to the one at its index before, so
    // rows above the view that are not bound yet (a shorter title row) stay where they were.
    void setDataProvider(std::shared_ptr<ListCollection> collection);
    const ItemRendererFactory& itemRendererFactory() const { return factory_; }
    void setItemRendererFactory(ItemRendererFactory factory);
    const ListItem& typicalItem() const { return typicalItem_; }
    void setTypicalItem(ListItem item);
    ListLayout& layout() const { return *layout_; }
    void setLayout(std::shared_ptr<ListLayout> layout);

    std::vector<IListItemRenderer*> activeItemRenderers() const;
    IListItemRenderer* itemRendererAt(int index) const;
    int pooledItemRendererCount() const { return static_cast<int>(pool_.size()); }

    bool isSelectable() const { return selectable_; }
    void setIsSelectable(bool value);
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);

    // Renderers often size themselves from the list (square cells as high as the list), so a
    // new view size measures everything again.
    void viewResized();
    bool canBind() const { return dataProvider_ && factory_; }
    // Measures the typical item if needed and brings the layout's positions up to date.
    void prepare(double viewWidth, double viewHeight);
    // Binds renderers to the items in view at the scroll position (reusing those that stay),
    // measures and places them. Returns the renderers bound now, for announce(). Sets
    // `moved` when measuring changed the layout.
    std::vector<IListItemRenderer*> refresh(double scrollX, double scrollY, double viewWidth, double viewHeight,
                                            bool& moved);
    // "rendererAdd" for each renderer still bound.
    void announce(const std::vector<IListItemRenderer*>& added);
    // The content's size, padding included, as of the last prepare or refresh.
    double contentWidth() const;
    double contentHeight() const;

    // Unbinds every renderer into the pool (their data cleared, so they release their images).
    void releaseRenderers();
    // Unbinds and disposes every renderer, the pooled ones too.
    void disposeRenderers();
    // With nothing to show: no renderers and no content (measured sizes are kept).
    void clear();

    void dispose() override;
    // The list is going away: no more notices to it.
    void detachOwner() { owner_ = nullptr; }

private:
    struct Slot {
        std::shared_ptr<IListItemRenderer> renderer;
        std::shared_ptr<DisplayObject> object;
        Subscription selection;
    };

    void invalidateOwner();
    void notify(Event& event);
    void watchCollection();
    void onCollectionChange(Event& event);
    void measureTypicalItem();
    void bindVisible(const std::vector<int>& indices, std::vector<IListItemRenderer*>& added);
    Slot takeRenderer();
    void bind(Slot& slot, int index, const ListItem& item);
    void unbind(Slot& slot, bool notify);
    void returnTypicalRenderer();
    bool measureAndPlace();
    void onRendererSelection(IListItemRenderer& renderer);
    void setSelectedQuietly(IListItemRenderer& renderer, bool value);

    ScrollList* owner_;
    std::shared_ptr<ListCollection> dataProvider_;
    // The collection last shown, while none is; watched so the layout keeps up with it.
    std::shared_ptr<ListCollection> setAside_;
    SubscriptionBag collectionSubscriptions_;
    ItemRendererFactory factory_;
    ListItem typicalItem_;
    bool typicalSizeValid_ = false;
    std::shared_ptr<ListLayout> layout_;
    std::vector<Slot> active_;
    std::vector<Slot> pool_;
    // A renderer bound quietly to the typical item to measure it; it serves the item if it is in
    // view, else it goes back to the pool.
    std::optional<Slot> typicalRenderer_;
    std::vector<int> visibleIndices_;
    bool selectable_ = true;
    int selectedIndex_ = -1;
    bool changingSelection_ = false;
    double contentCross_ = 0;
};

}  // namespace halvane::runtime
