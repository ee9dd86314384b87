/*
 * Checks the id schemes without a running service: ordinals and sequence numbers become text ids
 * that keep their order and map back to the number or user they came from.
 */
#include "photoservice/mastodon/Identifiers.h"

#include <gtest/gtest.h>

#include <set>

namespace halvane::photoservice::mastodon {
namespace {

TEST(MastodonIdentifiersTest, StatusIdsGrowThroughSeveralLengthsAndMapBackExactly) {
    StatusIds ids(3000, 42);
    std::set<std::size_t> lengths;
    // Runs past the 3000 given to the constructor, so entries added after the seeded ones have to
    // keep growing too.
    for (std::int64_t ord = 1; ord < 4500; ++ord) {
        auto id = ids.idOf(ord), next = ids.idOf(ord + 1);
        ASSERT_TRUE(idLess(id, next)) << ord;
        ASSERT_EQ(ids.ordOf(id), ord);
        // An id between two entries bounds the pages the same way as the entries' own ids.
        ASSERT_EQ(ids.firstAtOrAbove(next), ord + 1);
        ASSERT_EQ(ids.lastAtOrBelow(id), ord);
        lengths.insert(id.size());
    }
    EXPECT_GE(lengths.size(), 10u);
    EXPECT_EQ(ids.idOf(2969).size(), 15u) << "thirty entries before the newest seeded one";
    EXPECT_EQ(ids.idOf(2970).size(), 16u);
    EXPECT_FALSE(ids.ordOf("0123"));
    // Text that looks like an id but was never given out maps to nothing, rather than to its
    // nearest neighbour.
    EXPECT_FALSE(ids.ordOf(ids.idOf(100) + "1"));
    EXPECT_NE(StatusIds(3000, 43).idOf(100), ids.idOf(100)) << "another data set, other ids";
}

TEST(MastodonIdentifiersTest, FollowIdsAreOrderedAndSearchable) {
    for (std::int64_t seq = 1; seq < 3000; ++seq) {
        auto id = followIdOf(seq, 7);
        ASSERT_TRUE(idLess(id, followIdOf(seq + 1, 7)));
        // The second argument has to be the one the id was made with.
        ASSERT_EQ(followFirstAtOrAbove(id, 7), seq);
    }
    AccountIds accounts;
    accounts.build({5, 17, 1234, 99999, 424242}, 9);
    std::set<std::string> seen;
    for (auto user : {5, 17, 1234, 99999, 424242}) {
        auto id = accounts.idOf(user);
        EXPECT_TRUE(isIdText(id));
        EXPECT_EQ(accounts.userOf(id), user);
        EXPECT_TRUE(seen.insert(id).second);
    }
}

}  // namespace
}  // namespace halvane::photoservice::mastodon
