/*
 * Decides which link of a page's Link header leads to older entries, and so what to fetch next.
 * The way is read from each link's address, trying a cursor, then id bounds, then page numbers,
 * and the first clear answer wins; labels only settle what the addresses leave open. Links to
 * another server are dropped before their way is read, so they can neither be returned nor sway
 * the choice.
 */
#include "service/mastodon/PageLinks.h"

#include "runtime/net/BoundedJson.h"
#include "service/v1/InstagramSettings.h"
#include "service/mastodon/IdOrder.h"

#include <sodium.h>

#include <charconv>
#include <vector>

namespace halvane::mastodon {
namespace {

using Direction = PageLinks::Direction;

constexpr std::size_t LONGEST_CURSOR = 4096;

std::optional<Direction> cursorDirection(std::string_view url) {
    const auto cursor = queryValue(url, "cursor");
    if (!cursor || cursor->empty() || cursor->size() > LONGEST_CURSOR) return std::nullopt;
    // Base64 turns four characters into three bytes, so a buffer as long as the cursor can hold
    // the result. With no end pointer passed, decoding fails when characters are left over.
    std::vector<unsigned char> decoded(cursor->size());
    std::size_t length = 0;
    // Laravel writes base64 with '-' and '_' and without padding; some proxies pad it again.
    if (sodium_base642bin(decoded.data(), decoded.size(), cursor->data(), cursor->size(), "=", &length, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return std::nullopt;
    const auto json =
        runtime::parseBoundedJson(std::string_view(reinterpret_cast<const char*>(decoded.data()), length), 8);
    if (!json.is_object()) return std::nullopt;
    const auto pointer = json.find("_pointsToNextItems");
    if (pointer == json.end() || !pointer->is_boolean()) return std::nullopt;
    return pointer->get<bool>() ? Direction::Older : Direction::Newer;
}

std::optional<long long> pageNumber(std::string_view url) {
    const auto page = queryValue(url, "page");
    if (!page) return std::nullopt;
    long long number = 0;
    const auto [end, error] = std::from_chars(page->data(), page->data() + page->size(), number);
    // The whole value must be a number: "2x" stops early and gives nothing.
    if (error != std::errc() || end != page->data() + page->size()) return std::nullopt;
    return number;
}

bool sameServer(std::string_view a, std::string_view b) {
    const auto originA = URLOrigin::parse(a), originB = URLOrigin::parse(b);
    return originA && originB && *originA == *originB;
}

}  // namespace

Direction PageLinks::direction(std::string_view linkURL, std::string_view pageURL) {
    if (const auto cursor = cursorDirection(linkURL)) return *cursor;
    const auto bounds = PageBounds::of(linkURL);
    // With both kinds of bound, or none, the ids settle nothing and the page number is tried.
    const bool upward = bounds.minID || bounds.sinceID;
    if (bounds.maxID && !upward) return Direction::Older;
    if (upward && !bounds.maxID) return Direction::Newer;
    if (const auto page = pageNumber(linkURL)) {
        // A page without a number counts as the first, so a link to page=2 from it leads older.
        const long long current = pageNumber(pageURL).value_or(1);
        if (*page > current) return Direction::Older;
        if (*page < current) return Direction::Newer;
    }
    return Direction::Unknown;
}

std::optional<std::string> PageLinks::older(std::string_view pageURL, const LinkHeader& links) {
    auto next = links.url("next"), prev = links.url("prev");
    if (next && !sameServer(*next, pageURL)) next.reset();
    if (prev && !sameServer(*prev, pageURL)) prev.reset();
    // A missing link counts as Newer, so no branch below returns or dereferences it.
    const auto nextWay = next ? direction(*next, pageURL) : Direction::Newer;
    const auto prevWay = prev ? direction(*prev, pageURL) : Direction::Newer;
    if (nextWay == Direction::Older && prevWay == Direction::Older) {
        const auto nextMax = PageBounds::of(*next).maxID, prevMax = PageBounds::of(*prev).maxID;
        if (nextMax && prevMax && IdOrder::isNewer(*nextMax, *prevMax)) return prev;
        return next;
    }
    if (nextWay == Direction::Older) return next;
    if (prevWay == Direction::Older) return prev;
    if (nextWay == Direction::Unknown) return next;
    return std::nullopt;
}

}  // namespace halvane::mastodon
