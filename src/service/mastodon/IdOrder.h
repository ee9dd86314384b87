#pragma once

#include <compare>
#include <string_view>

namespace halvane::mastodon {

// The servers' order of ids, which is the order entries arrived in (never their dates). Ids are
// compared by length, then as text: Mastodon's and Pixelfed's numbers, and the sortable texts of
// other servers, of one length, order as text. Among ids of digits only, leading zeros do not
// count ("007" ranks with "7", just above it). The empty id is the oldest of all. The order is
// total: two different ids are never equal in it.
struct IdOrder {
    static std::strong_ordering compare(std::string_view a, std::string_view b);
    // True when `a` came after `b`.
    static bool isNewer(std::string_view a, std::string_view b) { return compare(a, b) > 0; }

    // As a comparator: newest first.
    bool operator()(std::string_view a, std::string_view b) const { return isNewer(a, b); }
};

}  // namespace halvane::mastodon
