#pragma once

#include "runtime/events/Event.h"

#include <string_view>

namespace halvane::runtime {

// A change of a ListCollection at one position, so a list updates only what changed.
class CollectionEvent : public Event {
public:
    static constexpr std::string_view ADD_ITEM = "addItem";
    static constexpr std::string_view REMOVE_ITEM = "removeItem";
    static constexpr std::string_view REPLACE_ITEM = "replaceItem";
    // Everything may have changed; index is -1.
    static constexpr std::string_view RESET = "reset";

    CollectionEvent(std::string_view type, int index) : Event(type), index_(index) {}
    int index() const { return index_; }

private:
    int index_;
};

}  // namespace halvane::runtime
