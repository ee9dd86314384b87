/*
 * Shows the part of a collection that is in view, with renderers recycled through a pool. An
 * update runs prepare(), which settles the typical size, then refresh(), which binds, measures and
 * places renderers, then announce() for those refresh() added. A slot moves between pool_, active_
 * and typicalRenderer_, and is taken out of its holder before it is bound or unbound. Collection
 * changes shift indices at once but leave new bindings to the next refresh, requested through the
 * owner.
 */
#include "runtime/list/ListDataViewPort.h"

#include "runtime/list/CollectionEvent.h"
#include "runtime/list/RendererEvent.h"
#include "runtime/list/ScrollList.h"
#include "runtime/list/VerticalLayout.h"

#include <algorithm>
#include <stdexcept>

namespace halvane::runtime {

namespace {

bool holdsIndex(const std::vector<int>& indices, int index) {
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}

}  // namespace

ListDataViewPort::ListDataViewPort(ScrollList& owner) : owner_(&owner) { setLayout(nullptr); }

// The layout is shared and may outlive this object, and its listener captures this, so it is
// cleared first. Renderers held elsewhere likewise lose their pointer to the list.
ListDataViewPort::~ListDataViewPort() {
    if (layout_) layout_->setChangeListener(nullptr);
    for (auto* slots : {&active_, &pool_}) {
        for (auto& slot : *slots) slot.renderer->setOwner(nullptr);
    }
    if (typicalRenderer_) typicalRenderer_->renderer->setOwner(nullptr);
}

void ListDataViewPort::invalidateOwner() {
    if (owner_) owner_->invalidate();
}

void ListDataViewPort::notify(Event& event) {
    if (owner_) owner_->dispatchEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Items, factory, typical item, layout

void ListDataViewPort::setDataProvider(std::shared_ptr<ListCollection> collection) {
    if (collection == dataProvider_) return;
    if (!collection) {
        // The subscriptions stay in place here, so changes to the collection set aside still reach
        // onCollectionChange() and keep the layout's sizes in step with its items.
        setAside_ = std::move(dataProvider_);
        dataProvider_ = nullptr;
    } else {
        // The former collection is the current one or the one set aside. If the same one comes
        // back, as in A, null, A, the reset below is skipped and its measured sizes survive.
        const auto former = dataProvider_ ? std::move(dataProvider_) : std::move(setAside_);
        setAside_ = nullptr;
        dataProvider_ = std::move(collection);
        watchCollection();
        if (former != dataProvider_) {
            // An item equal to the one that stood at its index keeps that one's measured size.
            static const std::vector<ListItem> none;
            const auto& before = former ? former->items() : none;
            const auto& after = dataProvider_->items();
            // With [A, B, C] before and [A, X, C, D] after, the test is true for 0 and 2 and false
            // for 1 and 3.
            layout_->resetItems(dataProvider_->length(), [&](int i) {
                const auto at = static_cast<std::size_t>(i);
                return at < before.size() && at < after.size() && before[at] == after[at];
            });
        }
    }
    if (typicalItem_.empty()) typicalSizeValid_ = false;
    // Assigned directly rather than through setSelectedIndex(), so no CHANGE is dispatched for it.
    selectedIndex_ = -1;
    invalidateOwner();
}

void ListDataViewPort::watchCollection() {
    collectionSubscriptions_.clear();
    if (!dataProvider_) return;
    for (auto type : {CollectionEvent::ADD_ITEM, CollectionEvent::REMOVE_ITEM, CollectionEvent::REPLACE_ITEM,
                      CollectionEvent::RESET}) {
        collectionSubscriptions_ += dataProvider_->addEventListener(type, [this](Event& e) { onCollectionChange(e); });
    }
}

// Keeps layout, active renderers and selection on the same indices as the collection. Inserting at
// 2 turns active indices 1, 2, 3 into 1, 3, 4 and a selection of 2 into 3; a selection of -1 is
// below any insert position and stays.
void ListDataViewPort::onCollectionChange(Event& event) {
    auto* change = dynamic_cast<CollectionEvent*>(&event);
    if (!change) return;
    const int index = change->index();
    const std::string& type = change->type();
    if (type == CollectionEvent::ADD_ITEM) {
        layout_->insertItemAt(index);
        for (auto& slot : active_) {
            if (slot.renderer->index() >= index) slot.renderer->setIndex(slot.renderer->index() + 1);
        }
        if (selectedIndex_ >= index) ++selectedIndex_;
    } else if (type == CollectionEvent::REMOVE_ITEM) {
        layout_->removeItemAt(index);
        // The removed item's renderer is looked up before the others shift; afterwards its old
        // neighbour would carry the same index. Removing 2 from active 1, 2, 3 unbinds the middle
        // one and turns 3 into 2, and a selection of 3 also becomes 2.
        auto removed = std::find_if(active_.begin(), active_.end(),
                                    [index](const Slot& s) { return s.renderer->index() == index; });
        if (removed != active_.end()) {
            Slot slot = std::move(*removed);
            active_.erase(removed);
            unbind(slot, true);
        }
        for (auto& slot : active_) {
            if (slot.renderer->index() > index) slot.renderer->setIndex(slot.renderer->index() - 1);
        }
        if (selectedIndex_ == index) {
            selectedIndex_ = -1;
        } else if (selectedIndex_ > index) {
            --selectedIndex_;
        }
    } else if (type == CollectionEvent::REPLACE_ITEM) {
        // The renderer at index is rebound at the next refresh, its data no longer matching.
        layout_->forgetItemAt(index);
    } else {
        // Falls back to the collection set aside, whose events still arrive while no provider is
        // set.
        const auto& source = dataProvider_ ? dataProvider_ : setAside_;
        layout_->resetItems(source ? source->length() : 0);
        selectedIndex_ = -1;
    }
    // Without a typical item the first item stands in for it.
    if (typicalItem_.empty() && index <= 0) typicalSizeValid_ = false;
    invalidateOwner();
}

void ListDataViewPort::setItemRendererFactory(ItemRendererFactory factory) {
    // A std::function cannot be compared; every assignment counts as a new factory.
    disposeRenderers();
    factory_ = std::move(factory);
    typicalSizeValid_ = false;
    invalidateOwner();
}

void ListDataViewPort::setTypicalItem(ListItem item) {
    if (item == typicalItem_) return;
    typicalItem_ = std::move(item);
    typicalSizeValid_ = false;
    invalidateOwner();
}

// Null selects a vertical layout, and the constructor relies on this, so layout_ is set from then
// on and the other methods use it without a check. The replaced layout loses its listener, or its
// later changes would still invalidate this list.
void ListDataViewPort::setLayout(std::shared_ptr<ListLayout> layout) {
    if (!layout) layout = std::make_shared<VerticalLayout>();
    if (layout == layout_) return;
    if (layout_) layout_->setChangeListener(nullptr);
    layout_ = std::move(layout);
    layout_->setChangeListener([this] { invalidateOwner(); });
    layout_->resetItems(dataProvider_ ? dataProvider_->length() : 0);
    typicalSizeValid_ = false;
    invalidateOwner();
}

// Renderer sizes can depend on the view's size, so the typical size is measured again and the
// layout is reset without a test for sizes to keep.
void ListDataViewPort::viewResized() {
    typicalSizeValid_ = false;
    layout_->resetItems(dataProvider_ ? dataProvider_->length() : 0);
}

std::vector<IListItemRenderer*> ListDataViewPort::activeItemRenderers() const {
    std::vector<IListItemRenderer*> result;
    for (auto& slot : active_) result.push_back(slot.renderer.get());
    // active_ is in binding order, which scrolling mixes up, so the result is sorted by item
    // index.
    std::sort(result.begin(), result.end(), [](auto* a, auto* b) { return a->index() < b->index(); });
    return result;
}

IListItemRenderer* ListDataViewPort::itemRendererAt(int index) const {
    for (auto& slot : active_) {
        if (slot.renderer->index() == index) return slot.renderer.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Selection

void ListDataViewPort::setIsSelectable(bool value) {
    selectable_ = value;
    if (!value) setSelectedIndex(-1);
}

// Anything that cannot be selected counts as -1, so an index out of range clears the selection.
// The owner gets one CHANGE, and only when the stored index really changes.
void ListDataViewPort::setSelectedIndex(int index) {
    if (!selectable_ || !dataProvider_ || index < 0 || index >= dataProvider_->length()) index = -1;
    if (index == selectedIndex_) return;
    selectedIndex_ = index;
    for (auto& slot : active_) setSelectedQuietly(*slot.renderer, slot.renderer->index() == index);
    Event changed(Event::CHANGE);
    notify(changed);
}

// Changing a renderer's selection makes it dispatch CHANGE, which would come back through
// onRendererSelection(); the flag makes that handler ignore changes the list itself is applying.
void ListDataViewPort::setSelectedQuietly(IListItemRenderer& renderer, bool value) {
    changingSelection_ = true;
    renderer.setSelected(value);
    changingSelection_ = false;
}

// Handles a selection made on the renderer itself. If 1 is selected and renderer 3 becomes
// selected, setSelectedIndex(3) deselects renderer 1 and notifies the owner once. When the list is
// not selectable, the renderer is switched back.
void ListDataViewPort::onRendererSelection(IListItemRenderer& renderer) {
    if (changingSelection_) return;
    if (renderer.isSelected()) {
        if (selectable_) {
            setSelectedIndex(renderer.index());
        } else {
            setSelectedQuietly(renderer, false);
        }
    } else if (renderer.index() == selectedIndex_) {
        setSelectedIndex(-1);
    }
}

// ---------------------------------------------------------------------------------------------
// Binding

ListDataViewPort::Slot ListDataViewPort::takeRenderer() {
    while (!pool_.empty()) {
        Slot slot = std::move(pool_.back());
        pool_.pop_back();
        // One disposed by someone else while it waited is dropped.
        if (!slot.object->isDisposed()) return slot;
    }
    std::shared_ptr<IListItemRenderer> renderer = factory_();
    DisplayObject* object = renderer ? renderer->displayObject() : nullptr;
    if (!object) throw std::logic_error("an item renderer factory must make display objects");
    // The slot shares ownership of the display object through shared_from_this(), which needs the
    // renderer to have been created by a shared pointer.
    return {renderer, object->shared_from_this(), {}};
}

// Owner and index are set before the data, so a setData() override can already read them. Also
// accepts a slot that is still bound, such as the typical renderer: equal data is not set again,
// and the child and listener are not added twice.
void ListDataViewPort::bind(Slot& slot, int index, const ListItem& item) {
    IListItemRenderer& renderer = *slot.renderer;
    renderer.setOwner(owner_);
    renderer.setIndex(index);
    if (!(renderer.data() == item)) renderer.setData(item);
    // A typical item outside the collection is bound at -1, which would equal selectedIndex_ when
    // nothing is selected; the first test keeps it unselected.
    setSelectedQuietly(renderer, index >= 0 && index == selectedIndex_);
    if (slot.object->parent() != this) addChild(slot.object);
    if (!slot.selection.active()) {
        // The listener holds a raw pointer because a shared one, stored in the renderer's own
        // listeners, would keep the renderer alive. unbind() drops the subscription.
        slot.selection = slot.object->addEventListener(
            Event::CHANGE, [this, raw = slot.renderer.get()] { onRendererSelection(*raw); });
    }
}

// The removal is announced first, while the renderer still has its index and data for listeners to
// read. Afterwards the slot has been moved to the pool, or is left to be dropped if its object was
// disposed, so callers must not use it again.
void ListDataViewPort::unbind(Slot& slot, bool announce) {
    if (announce) {
        RendererEvent event(ScrollList::RENDERER_REMOVE, *slot.renderer);
        notify(event);
    }
    slot.selection.reset();
    setSelectedQuietly(*slot.renderer, false);
    slot.renderer->setData({});
    slot.renderer->setIndex(-1);
    removeChild(slot.object.get());
    if (!slot.object->isDisposed()) pool_.push_back(std::move(slot));
}

void ListDataViewPort::releaseRenderers() {
    returnTypicalRenderer();
    while (!active_.empty()) {
        // Taken out before unbind() notifies, and the loop tests active_ afresh, so a listener
        // that changes the active renderers does not upset it.
        Slot slot = std::move(active_.back());
        active_.pop_back();
        unbind(slot, true);
    }
}

void ListDataViewPort::disposeRenderers() {
    releaseRenderers();
    // The pool is emptied into a local vector first, so nothing that happens during dispose() can
    // alter the sequence being walked.
    std::vector<Slot> pool = std::move(pool_);
    pool_.clear();
    for (auto& slot : pool) {
        slot.renderer->setOwner(nullptr);
        slot.object->dispose();
    }
}

// Drops renderers and content size but keeps the collection, factory and layout, so a later
// prepare() and refresh() can fill the view again.
void ListDataViewPort::clear() {
    disposeRenderers();
    contentCross_ = 0;
    layout_->prepare(nullptr, 0);
}

void ListDataViewPort::dispose() {
    if (isDisposed()) return;
    // Subscriptions go first, so a collection changed by a listener during the teardown no longer
    // reaches this object.
    collectionSubscriptions_.clear();
    disposeRenderers();
    DisplayObjectContainer::dispose();
}

void ListDataViewPort::returnTypicalRenderer() {
    if (!typicalRenderer_) return;
    Slot slot = std::move(*typicalRenderer_);
    typicalRenderer_.reset();
    // Not announced, because the typical renderer was bound for measuring and had no "rendererAdd"
    // notice either.
    unbind(slot, false);
}

// ---------------------------------------------------------------------------------------------
// Layout

void ListDataViewPort::prepare(double viewWidth, double viewHeight) {
    const double viewExtent = layout_->isVertical() ? viewHeight : viewWidth;
    layout_->setUnknownItemSize(viewExtent > 0 ? viewExtent : 1);
    if (!typicalSizeValid_) measureTypicalItem();
    layout_->prepare(dataProvider_.get(), dataProvider_->length());
}

void ListDataViewPort::measureTypicalItem() {
    // Marked valid before measuring, so that if a listener invalidates the size meanwhile, that is
    // not overwritten at the end.
    typicalSizeValid_ = true;
    const int count = dataProvider_->length();
    const ListItem typical =
        !typicalItem_.empty() ? typicalItem_ : (count > 0 ? dataProvider_->getItemAt(0) : ListItem());
    if (typical.empty()) {
        layout_->setTypicalItemSize(0);
        return;
    }
    IListItemRenderer* renderer = nullptr;
    // A renderer already showing an equal item is measured in place, which saves binding an extra
    // one.
    for (auto& slot : active_) {
        if (slot.renderer->data() == typical) renderer = slot.renderer.get();
    }
    if (!renderer) {
        if (!typicalRenderer_) {
            // This renderer stays a child until the next refresh(), where bindVisible() may adopt
            // it for its item; otherwise it goes back to the pool.
            typicalRenderer_ = takeRenderer();
            bind(*typicalRenderer_, dataProvider_->getItemIndex(typical), typical);
        }
        renderer = typicalRenderer_->renderer.get();
    }
    // Validated first, so the size read next reflects the item just bound.
    if (auto* object = renderer->displayObject()) object->validateForRender();
    layout_->setTypicalItemSize(layout_->isVertical() ? renderer->layoutHeight() : renderer->layoutWidth());
}

// Call after prepare(). Returns the newly bound renderers for announce(), and sets moved when the
// layout reports a changed size for at least one measured renderer.
std::vector<IListItemRenderer*> ListDataViewPort::refresh(double scrollX, double scrollY, double viewWidth,
                                                          double viewHeight, bool& moved) {
    const int count = dataProvider_->length();
    layout_->getVisibleIndicesAtScrollPosition(scrollX, scrollY, viewWidth, viewHeight, count, visibleIndices_);
    // The layout's answer is put in order before use: with 5 items, [3, -1, 2, 3, 7] becomes [2,
    // 3].
    std::erase_if(visibleIndices_, [count](int i) { return i < 0 || i >= count; });
    std::sort(visibleIndices_.begin(), visibleIndices_.end());
    visibleIndices_.erase(std::unique(visibleIndices_.begin(), visibleIndices_.end()), visibleIndices_.end());

    std::vector<IListItemRenderer*> added;
    bindVisible(visibleIndices_, added);
    // If no visible item took over the typical renderer, it is removed now, since
    // measureAndPlace() positions active renderers only and it would remain as a stray child.
    returnTypicalRenderer();
    moved = measureAndPlace();
    return added;
}

void ListDataViewPort::bindVisible(const std::vector<int>& indices, std::vector<IListItemRenderer*>& added) {
    const auto& items = dataProvider_->items();
    // Renderers that left the view, or whose item was replaced, go back to the pool first, so
    // the items that entered it reuse them.
    // A "rendererRemove" listener may change the collection or the active renderers while this
    // runs, so bounds are checked on every step and items are copied before they are bound.
    for (std::size_t i = active_.size(); i-- > 0;) {
        if (i >= active_.size()) continue;
        IListItemRenderer& renderer = *active_[i].renderer;
        const int index = renderer.index();
        // The range test comes before the item is read, as the collection may have shrunk since
        // the indices were computed.
        const bool stillShown = holdsIndex(indices, index) && index < static_cast<int>(items.size()) &&
                                renderer.data() == items[static_cast<std::size_t>(index)];
        if (stillShown) continue;
        Slot slot = std::move(active_[i]);
        active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
        unbind(slot, true);
    }
    for (int index : indices) {
        if (itemRendererAt(index)) continue;
        if (index < 0 || index >= static_cast<int>(items.size())) continue;
        const ListItem item = items[static_cast<std::size_t>(index)];
        Slot slot;
        // Reusing the typical renderer avoids taking another one, and as its data already matches,
        // bind() only has to correct its index and selection.
        if (typicalRenderer_ && typicalRenderer_->renderer->data() == item) {
            slot = std::move(*typicalRenderer_);
            typicalRenderer_.reset();
        } else {
            slot = takeRenderer();
        }
        bind(slot, index, item);
        added.push_back(slot.renderer.get());
        active_.push_back(std::move(slot));
    }
}

// Works in two passes because active_ is not in item order: a size measured late can shift an item
// handled earlier. All sizes are recorded, the layout recomputes its offsets, and then the
// renderers are placed.
bool ListDataViewPort::measureAndPlace() {
    const bool vertical = layout_->isVertical();
    bool moved = false;
    double cross = 0;
    for (auto& slot : active_) {
        IListItemRenderer& renderer = *slot.renderer;
        slot.object->validateForRender();
        const double along = vertical ? renderer.layoutHeight() : renderer.layoutWidth();
        cross = std::max(cross, vertical ? renderer.layoutWidth() : renderer.layoutHeight());
        if (layout_->setMeasuredItemSize(renderer.index(), along)) moved = true;
    }
    // The cross size comes from active renderers alone: widths of 300 and 320 with 10 of padding
    // on each side give 340. It can therefore change while scrolling.
    contentCross_ = cross + layout_->crossPaddingBefore() + layout_->crossPaddingAfter();
    layout_->prepare(dataProvider_.get(), dataProvider_->length());
    for (auto& slot : active_) {
        const double start = layout_->itemStart(slot.renderer->index());
        if (vertical) {
            slot.object->setPosition(layout_->crossPaddingBefore(), start);
        } else {
            slot.object->setPosition(start, layout_->crossPaddingBefore());
        }
    }
    return moved;
}

// Runs after placement, so listeners find the renderer at its position. The pointers in added do
// not own anything, so each is looked up by address in active_ before it is dereferenced.
void ListDataViewPort::announce(const std::vector<IListItemRenderer*>& added) {
    for (auto* renderer : added) {
        // A listener of an earlier notice may have unbound it already.
        if (std::none_of(active_.begin(), active_.end(), [renderer](const Slot& s) { return s.renderer.get() == renderer; }))
            continue;
        RendererEvent event(ScrollList::RENDERER_ADD, *renderer);
        notify(event);
    }
}

// Along the layout's axis the extent covers the whole list as the layout computes it; across it,
// contentCross_ from the last measureAndPlace() is used.
double ListDataViewPort::contentWidth() const { return layout_->isVertical() ? contentCross_ : layout_->contentSize(); }

double ListDataViewPort::contentHeight() const { return layout_->isVertical() ? layout_->contentSize() : contentCross_; }

}  // namespace halvane::runtime
