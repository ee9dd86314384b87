/*
 * Keeps the list's items in a vector and reports its changes. Mutators check the index where they
 * take one, alter the vector and then announce, so listeners already see the new contents.
 */
#include "runtime/list/ListCollection.h"

#include "runtime/list/CollectionEvent.h"

#include <stdexcept>
#include <string>

namespace halvane::runtime {

// The limit is inclusive. With 3 items, reads pass 2 and accept 0..2, while insertion passes 3 and
// accepts 0..3, 3 being an append. For an empty collection a read passes -1, so no index is
// accepted.
void ListCollection::checkIndex(int index, int limit) const {
    if (index < 0 || index > limit) {
        throw std::out_of_range("list collection index " + std::to_string(index) + " outside 0.." +
                                std::to_string(limit));
    }
}

void ListCollection::announce(std::string_view type, int index) {
    CollectionEvent event(type, index);
    dispatchEvent(event);
    dispatchEventWith(Event::CHANGE);
}

const ListItem& ListCollection::getItemAt(int index) const {
    checkIndex(index, length() - 1);
    return items_[static_cast<std::size_t>(index)];
}

int ListCollection::getItemIndex(const ListItem& item) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == item) return static_cast<int>(i);
    }
    return -1;
}

void ListCollection::addItemAt(ListItem item, int index) {
    checkIndex(index, length());
    items_.insert(items_.begin() + index, std::move(item));
    announce(CollectionEvent::ADD_ITEM, index);
}

ListItem ListCollection::removeItemAt(int index) {
    checkIndex(index, length() - 1);
    // Moved out before the erase, so the item outlives its place in the vector and can be returned
    // after listeners have run.
    ListItem removed = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    announce(CollectionEvent::REMOVE_ITEM, index);
    return removed;
}

bool ListCollection::removeItem(const ListItem& item) {
    const int index = getItemIndex(item);
    if (index < 0) return false;
    removeItemAt(index);
    return true;
}

void ListCollection::setItemAt(ListItem item, int index) {
    checkIndex(index, length() - 1);
    items_[static_cast<std::size_t>(index)] = std::move(item);
    announce(CollectionEvent::REPLACE_ITEM, index);
}

void ListCollection::setItems(std::vector<ListItem> items) {
    items_ = std::move(items);
    announce(CollectionEvent::RESET, -1);
}

}  // namespace halvane::runtime
