/*
 * Moves the list's collection, renderer factory and typical item into hidden slots on hide and
 * back on show. The accessors for the active values look at the list first and at the slots when
 * the list has no collection, so callers can read or replace them in either state.
 */
#include "lists/ListBase.h"

namespace halvane {

std::shared_ptr<runtime::ListCollection> ListBase::getActiveDataProvider() const {
    return dataProvider() ? dataProvider() : hiddenDataProvider_;
}

void ListBase::resetActiveDataProvider() {
    auto fresh = std::make_shared<runtime::ListCollection>();
    // A list with no collection in either place receives the new one directly.
    if (dataProvider() || !hiddenDataProvider_) {
        setDataProvider(std::move(fresh));
    } else {
        hiddenDataProvider_ = std::move(fresh);
    }
}

const runtime::ListItem& ListBase::getActiveTypicalItem() const {
    // The collection decides here too, so the typical item comes from the same place as the
    // collection.
    return dataProvider() || !hiddenDataProvider_ ? typicalItem() : hiddenTypicalItem_;
}

void ListBase::setActiveTypicalItem(runtime::ListItem item) {
    if (dataProvider() || !hiddenDataProvider_) {
        setTypicalItem(std::move(item));
    } else {
        hiddenTypicalItem_ = std::move(item);
    }
}

void ListBase::onHide() {
    // Hidden twice: what was set aside the first time stays set aside.
    if (dataProvider() || itemRendererFactory()) {
        // Everything is saved before the setters below clear it. Scroll positions lose their
        // fraction, so 120.7 returns as 120.
        hiddenItemRendererFactory_ = itemRendererFactory();
        hiddenDataProvider_ = dataProvider();
        hiddenTypicalItem_ = typicalItem();
        currentHorizontalScrollingPosition_ = static_cast<int>(horizontalScrollPosition());
        currentVerticalScrollingPosition_ = static_cast<int>(verticalScrollPosition());
        setItemRendererFactory(nullptr);
        setDataProvider(nullptr);
        setTypicalItem({});
    }
    // Disposes every renderer now, so their images go back to the repository at once.
    validate();
    wasHidden_ = true;
}

void ListBase::onShow() {
    if (!wasHidden_) return;
    if (dataProvider() == hiddenDataProvider_) return;
    setItemRendererFactory(std::move(hiddenItemRendererFactory_));
    setDataProvider(std::move(hiddenDataProvider_));
    setTypicalItem(std::move(hiddenTypicalItem_));
    hiddenItemRendererFactory_ = nullptr;
    hiddenDataProvider_ = nullptr;
    hiddenTypicalItem_ = {};
    // Lays out the restored items before scrolling, so the saved position is applied to the list's
    // real content.
    validate();
    scrollToPosition(currentHorizontalScrollingPosition_, currentVerticalScrollingPosition_);
    wasHidden_ = false;
}

}  // namespace halvane
