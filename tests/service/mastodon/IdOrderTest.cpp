#include "service/mastodon/IdOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace halvane::mastodon {
namespace {

TEST(IdOrderTest, ComparesByLengthThenAsText) {
    struct Case {
        std::string_view newer, older;
    };
    const Case cases[] = {
        {"110", "99"},
        {"109876543210987654", "99999999999999999"},  // Mastodon's ids grow a digit now and then
        {"10x", "2"},                                 // by length before anything else
        {"20", "19"},
        {"7", "0"},
        {"0", ""},
        {"a", ""},
        {"01HABCDEFGHJKMNPQRSTVWXYZ", "01HABCDEFGHJKMNPQRSTVWXYY"},  // sortable texts of one length
        {"b", "a"},
        {"a", "Z"},
        {"007", "7"},  // same number: the longer spelling ranks just above
        {"8", "007"},
        {"1000", "0999"},
        {"10", "000000009"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.newer) + " > " + std::string(c.older));
        EXPECT_TRUE(IdOrder::isNewer(c.newer, c.older));
        EXPECT_FALSE(IdOrder::isNewer(c.older, c.newer));
        EXPECT_EQ(IdOrder::compare(c.newer, c.older), std::strong_ordering::greater);
    }
    EXPECT_FALSE(IdOrder::isNewer("42", "42"));
    EXPECT_EQ(IdOrder::compare("", ""), std::strong_ordering::equal);
}

TEST(IdOrderTest, SortsAnyMixTheSameWayWhateverTheStartingOrder) {
    std::vector<std::string> ids = {"99", "", "100", "007", "7", "abc", "0", "x1", "ab", "00", "1000", "9"};
    std::vector<std::string> reversed(ids.rbegin(), ids.rend());
    std::ranges::sort(ids, IdOrder{});
    std::ranges::sort(reversed, IdOrder{});
    EXPECT_EQ(ids, reversed);
    EXPECT_EQ(ids, (std::vector<std::string>{"1000", "abc", "100", "x1", "ab", "99", "9", "007", "7", "00", "0", ""}));
    // A strict total order: exactly one of a<b, b<a, a==b for every pair, and transitive.
    for (const auto& a : ids)
        for (const auto& b : ids) {
            const int relations = IdOrder::isNewer(a, b) + IdOrder::isNewer(b, a) + (a == b);
            EXPECT_EQ(relations, 1) << a << " / " << b;
            for (const auto& c : ids)
                if (IdOrder::isNewer(a, b) && IdOrder::isNewer(b, c)) {
                    EXPECT_TRUE(IdOrder::isNewer(a, c));
                }
        }
}

}  // namespace
}  // namespace halvane::mastodon
