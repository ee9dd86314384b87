#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace halvane::mastodon {

// Ends a paging that goes round in circles: older Pixelfed versions answer the same page for ever,
// under the same address or under new ones.
class PageRepeatGuard {
public:
    // Before asking for a page: true when this address was asked for already.
    bool asked(std::string_view url) const { return urls_.contains(std::string(url)); }

    // After a page came: true when it repeats one met before, by its address or by its entries
    // (the same ids in the same order; an empty page repeats nothing). Remembers it either way.
    bool repeats(std::string_view url, const std::vector<std::string>& entryIDs);

    void reset();

private:
    std::unordered_set<std::string> urls_;
    std::unordered_set<std::string> pages_;  // digests of the pages' ids
};

}  // namespace halvane::mastodon
