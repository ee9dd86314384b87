#pragma once

#include "runtime/events/EventDispatcher.h"
#include "runtime/list/ListItem.h"

#include <vector>

namespace halvane::runtime {

// The items a list shows. Every change is announced by position (CollectionEvent: "addItem",
// "removeItem", "replaceItem" at an index, or "reset"), then by "change".
class ListCollection : public EventDispatcher {
public:
    ListCollection() = default;
    explicit ListCollection(std::vector<ListItem> items) : items_(std::move(items)) {}

    int length() const { return static_cast<int>(items_.size()); }
    const std::vector<ListItem>& items() const { return items_; }
    // Throws std::out_of_range for an index outside 0..length() - 1.
    const ListItem& getItemAt(int index) const;
    // The first position holding the item, or -1.
    int getItemIndex(const ListItem& item) const;
    bool contains(const ListItem& item) const { return getItemIndex(item) >= 0; }

    void addItem(ListItem item) { addItemAt(std::move(item), length()); }
    // Throws std::out_of_range for an index outside 0..length().
    void addItemAt(ListItem item, int index);
    // Throws std::out_of_range for an index outside 0..length() - 1.
    ListItem removeItemAt(int index);
    // Removes the first position holding the item; false when there is none.
    bool removeItem(const ListItem& item);
    // Replaces the item at a position. Throws std::out_of_range like getItemAt.
    void setItemAt(ListItem item, int index);
    void removeAll() { setItems({}); }
    void setItems(std::vector<ListItem> items);

private:
    void checkIndex(int index, int limit) const;
    void announce(std::string_view type, int index);

    std::vector<ListItem> items_;
};

}  // namespace halvane::runtime
