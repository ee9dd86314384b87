/*
 * Compares kinds first, then texts by value or objects by address; two empty items are equal,
 * different kinds never are.
 */
#include "runtime/list/ListItem.h"

namespace halvane::runtime {

bool operator==(const ListItem& a, const ListItem& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case ListItem::Kind::Empty: return true;
        case ListItem::Kind::Text: return a.text_ == b.text_;
        case ListItem::Kind::Object: return a.object_ == b.object_;
    }
    return false;
}

}  // namespace halvane::runtime
