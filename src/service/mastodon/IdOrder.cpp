#include "service/mastodon/IdOrder.h"

#include <algorithm>

namespace halvane::mastodon {
namespace {

// The part of the id that ranks it: a number without its leading zeros, any other id whole.
std::string_view significant(std::string_view id) {
    if (id.empty() || !std::ranges::all_of(id, [](char c) { return c >= '0' && c <= '9'; })) return id;
    return id.substr(std::min(id.find_first_not_of('0'), id.size()));
}

}  // namespace

std::strong_ordering IdOrder::compare(std::string_view a, std::string_view b) {
    const auto rankA = significant(a), rankB = significant(b);
    if (rankA.size() != rankB.size()) return rankA.size() <=> rankB.size();
    if (const auto order = rankA.compare(rankB); order != 0) return order <=> 0;
    // Equal in rank ("7" and "007"): the longer spelling ranks above, then plain text decides.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

}  // namespace halvane::mastodon
