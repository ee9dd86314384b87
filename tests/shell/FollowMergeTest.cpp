// The merge of a follow list into the users, as ids in and out.
#include "shell/FollowMerge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace halvane {
namespace {

std::vector<AccountRef> follows(const std::vector<std::string>& ids) {
    std::vector<AccountRef> accounts;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        AccountRef account;
        account.id = ids[i];
        // The name follows the position, so two follows with a repeated id still differ in their
        // names.
        account.userName = "name" + std::to_string(i);
        accounts.push_back(account);
    }
    return accounts;
}

// Each merged user written as "<id>" for a kept user (with its index: "<id>@<user index>") or
// "+<id>" for a new one.
std::vector<std::string> describe(const std::vector<MergedUser>& merged, const std::vector<AccountRef>& accounts) {
    // A merged entry carries only indexes: follow points into accounts, and kept, if set, into the
    // users given to the merge. The same accounts must therefore be passed here as to
    // mergeFollows. at() turns a follow index out of range into an exception instead of an invalid
    // read.
    std::vector<std::string> out;
    for (const auto& entry : merged) {
        const std::string& id = accounts.at(entry.follow).id;
        out.push_back(entry.kept ? id + "@" + std::to_string(*entry.kept) : "+" + id);
    }
    return out;
}

// The result is sorted by id as text, whatever the order of either input. With users {"2", "1"}
// and follows {"1", "2"} it reads "1@1", "2@0": the order is new, but each id still points at its
// old user. Users without a follow drop out.
TEST(FollowMergeTest, FollowsAndUsersMergeInTheOrderOfTheirIdsAsTexts) {
    struct Case {
        const char* name;
        std::vector<std::string> users;
        std::vector<std::string> follows;
        std::vector<std::string> merged;
    };
    const std::vector<Case> cases{
        {"first start", {}, {"3", "1", "2"}, {"+1", "+2", "+3"}},
        {"nothing followed any more", {"1", "2"}, {}, {}},
        {"unchanged, in any order", {"2", "1"}, {"1", "2"}, {"1@1", "2@0"}},
        {"one new before, one between, one after", {"2", "4"}, {"1", "2", "3", "4", "5"},
         {"+1", "2@0", "+3", "4@1", "+5"}},
        {"unfollowed at the start, between and at the end", {"1", "2", "3", "4", "5"}, {"2", "4"}, {"2@1", "4@3"}},
        {"ids as texts: 123 before 45", {"45"}, {"123", "45"}, {"+123", "45@0"}},
        {"a repeated follow counts once", {}, {"7", "7", "8"}, {"+7", "+8"}},
        {"a follow without an id names no account", {"1"}, {"", "1", ""}, {"1@0"}},
        {"of two users of one id the first is kept", {"5", "5"}, {"5"}, {"5@0"}},
        {"a twin user is dropped when another follow takes its place", {"5", "5"}, {"5", "6"}, {"5@0", "+6"}},
        {"all replaced", {"1", "2"}, {"3", "4"}, {"+3", "+4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto accounts = follows(c.follows);
        EXPECT_EQ(describe(mergeFollows(c.users, accounts), accounts), c.merged);
    }
}

// The texts made by describe show the id but not which of two equal follows was used, so the
// indexes are checked here directly. Of "9", "3", "9" the sorted result is follow 1 and then
// follow 0, not 2.
TEST(FollowMergeTest, OfARepeatedFollowTheFirstCounts) {
    const auto accounts = follows({"9", "3", "9"});
    const auto merged = mergeFollows({}, accounts);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].follow, 1u);
    EXPECT_EQ(merged[1].follow, 0u);
}

}  // namespace
}  // namespace halvane
