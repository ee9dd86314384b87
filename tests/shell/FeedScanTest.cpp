// One page of the feed against the mark.
#include "shell/FeedScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvane {
namespace {

using Outcome = FeedScan::Outcome;

// Entries as "<id>:<created time>"; an entry "-" is no photo (no id).
std::vector<PostRecord> page(const std::vector<std::string>& entries) {
    std::vector<PostRecord> posts;
    for (const auto& text : entries) {
        PostRecord post;
        if (text != "-") {
            const auto colon = text.find(':');
            post.id = text.substr(0, colon);
            post.createdMs = std::stod(text.substr(colon + 1));
        }
        posts.push_back(post);
    }
    return posts;
}

TEST(FeedScanTest, APageIsReadWholeAgainstTheMark) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        FeedMark mark;
        bool firstPage;
        bool hasOlder;
        std::vector<std::size_t> newer;
        Outcome outcome;
    };
    const FeedMark at500{500, "5_1"};
    const std::vector<Case> cases{
        {"all above the mark, more pages", {"9_1:900", "8_1:800"}, at500, true, true, {0, 1}, Outcome::ReadOn},
        {"all above the mark, the feed ends: a gap", {"9_1:900", "8_1:800"}, at500, false, false, {0, 1}, Outcome::Gap},
        {"the mark itself stops the reading", {"9_1:900", "5_1:500", "4_1:400"}, at500, true, true, {0}, Outcome::Reached},
        {"an older photo stops it", {"9_1:900", "3_1:300"}, at500, true, true, {0}, Outcome::Reached},
        {"another photo of the mark's second is new", {"6_1:500", "5_1:500"}, at500, true, true, {0}, Outcome::Reached},
        {"photos after a known one may still be new", {"9_1:900", "4_1:400", "7_1:700"}, at500, true, false, {0, 2},
         Outcome::Reached},
        {"a first page without photos: nothing is new", {}, at500, true, true, {}, Outcome::Reached},
        {"a first page of entries that are no photos", {"-", "-"}, at500, true, true, {}, Outcome::Reached},
        {"a later empty page that ends the feed is a gap", {}, at500, false, false, {}, Outcome::Gap},
        {"a later empty page with more to come reads on", {}, at500, false, true, {}, Outcome::ReadOn},
        {"entries that are no photos say nothing", {"-", "9_1:900", "-"}, at500, true, true, {1}, Outcome::ReadOn},
        {"nothing known yet: every photo is new", {"2_1:200", "1_1:100"}, FeedMark{}, true, false, {0, 1}, Outcome::Gap},
        {"a photo without a time stops it", {"9_1:nan"}, at500, true, true, {}, Outcome::Reached},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FeedScan scan = scanFeedPage(page(c.entries), c.mark, c.firstPage, c.hasOlder);
        EXPECT_EQ(scan.newer, c.newer);
        EXPECT_EQ(scan.outcome, c.outcome);
    }
}

}  // namespace
}  // namespace halvane
