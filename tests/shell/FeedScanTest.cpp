// One page of the feed against the mark.
#include "shell/FeedScan.h"

#include "service/mastodon/IdOrder.h"

#include <gtest/gtest.h>

#include <optional>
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
        // For "-" the record stays as constructed, yet it is still pushed below. It has to keep
        // its place, because the expected results are positions in the page: {"-", "9_1:900", "-"}
        // must give {1}, not {0}.
        if (text != "-") {
            const auto colon = text.find(':');
            post.id = text.substr(0, colon);
            // std::stod also accepts "nan", which is how a case gets a photo without a time. NaN
            // compares false with every number, so such a photo never counts as later than the
            // mark; the table expects it to stop the reading and not to be new.
            post.createdMs = std::stod(text.substr(colon + 1));
        }
        posts.push_back(post);
    }
    return posts;
}

// Checks the two answers of a scan together: which entries are new, and whether reading goes on.
// In the table one photo not above the mark is enough for Reached. If every photo is above it,
// hasOlder decides: ReadOn with more pages to come, Gap when the feed ends before the mark was
// met.
TEST(FeedScanTest, APageIsReadWholeAgainstTheMark) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        FeedMark mark;
        // Matters in the table for a page without photos. As the first page it means nothing is
        // new, so Reached even with hasOlder set; as a later page it gives ReadOn or Gap,
        // depending on hasOlder.
        bool firstPage;
        bool hasOlder;
        // Indexes into the page, in page order. They need not be a leading run: times 900, 400,
        // 700 against 500 give {0, 2}, since the photo after the known one is still looked at.
        std::vector<std::size_t> newer;
        Outcome outcome;
    };
    // The mark is a time together with an id because several photos can share one time. At 500,
    // "6_1" is new, while "5_1" is the mark itself and ends the reading.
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
        // The expectations below are shared by all rows, so the trace is what names the failing
        // one.
        SCOPED_TRACE(c.name);
        const FeedScan scan = scanFeedPage(page(c.entries), c.mark, c.firstPage, c.hasOlder);
        EXPECT_EQ(scan.newer, c.newer);
        EXPECT_EQ(scan.outcome, c.outcome);
    }
}


// Entries as "<entry id>[/<post id>]:<created time>[@<booster>]"; a post id differs from its entry
// id for a boost. An entry "-" is no photo (no id).
std::vector<PostRecord> entries(const std::vector<std::string>& texts) {
    std::vector<PostRecord> posts;
    for (const auto& text : texts) {
        PostRecord post;
        if (text != "-") {
            const auto colon = text.find(':');
            const auto at = text.find('@');
            // Traced for "92/10:100@b": ids is "92/10", the entry id "92", the post id "10", the
            // time 100 and the booster "b". Without a slash the entry id serves as the post id
            // too.
            const std::string ids = text.substr(0, colon);
            const auto slash = ids.find('/');
            post.entryID = ids.substr(0, slash);
            post.id = slash == std::string::npos ? post.entryID : ids.substr(slash + 1);
            // The count keeps the booster out of the number. In "92/10:100@b" the colon is at 5
            // and the '@' at 9, so 9 - 5 - 1 = 3 characters, "100", are parsed. Without an '@' the
            // rest of the text is taken.
            post.createdMs = std::stod(text.substr(colon + 1, at == std::string::npos ? std::string::npos : at - colon - 1));
            // Every post gets the same author, so in the filing test an entry that is not a boost
            // can only belong to strip 0.
            post.author.id = "author";
            if (at != std::string::npos) {
                // The presence of boostedBy is what makes the record a boost, so it is created
                // only when the text names a booster.
                post.boostedBy.emplace();
                post.boostedBy->id = text.substr(at + 1);
            }
        }
        posts.push_back(post);
    }
    return posts;
}

// Runs the same kinds of page as the test above, but with dates that contradict the ids, so that
// any use of createdMs would show. "91:100" is new against mark "50" despite its old date, and
// "40:990" is not new despite its late one. For a boost the entry id counts: "45/99" lies below 50
// whatever its post id.
TEST(FeedScanTest, AFeedInIdOrderIsReadByEntryIdsNeverByDates) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        // Both "0" and the empty text stand for nothing known yet. A feed that ends then gives
        // Reached, as there is no earlier reading to leave a gap to; the scan by time above
        // expects Gap for its empty mark.
        std::string mark;
        bool firstPage;
        bool hasOlder;
        std::vector<std::size_t> newer;
        Outcome outcome;
    };
    const std::vector<Case> cases{
        {"all above the mark, more pages", {"90:900", "80:800"}, "50", true, true, {0, 1}, Outcome::ReadOn},
        {"all above the mark, the feed ends: a gap", {"90:900", "80:800"}, "50", false, false, {0, 1}, Outcome::Gap},
        {"the mark itself stops the reading", {"90:900", "50:500", "40:400"}, "50", true, true, {0}, Outcome::Reached},
        {"an older entry stops it", {"90:900", "30:300"}, "50", true, true, {0}, Outcome::Reached},
        {"a post delivered late: the newest id, an older date", {"91:100", "50:500"}, "50", true, true, {0},
         Outcome::Reached},
        {"a late post alone on a page that ends the feed is a gap", {"91:100"}, "50", false, false, {0}, Outcome::Gap},
        {"a newer date on an older id is not new", {"40:990", "30:300"}, "50", true, true, {}, Outcome::Reached},
        {"a boost of an old post is placed by its own id", {"92/10:100@b", "50:500"}, "50", true, true, {0},
         Outcome::Reached},
        {"a boost's post id above the mark says nothing", {"45/99:900@b", "80:800"}, "50", true, true, {1},
         Outcome::Reached},
        {"entries of one date: ids decide", {"52:500", "51:500", "50:500"}, "50", true, true, {0, 1}, Outcome::Reached},
        {"a longer id is the newer", {"100:100", "99:990"}, "99", true, true, {0}, Outcome::Reached},
        {"a shorter id is the older though greater as text", {"9:900", "10:100"}, "10", true, true, {}, Outcome::Reached},
        {"ids crossing a length", {"1000000000000000:1", "999999999999999:2"}, "999999999999998", true, true, {0, 1},
         Outcome::ReadOn},
        {"a first page without photos: nothing is new", {}, "50", true, true, {}, Outcome::Reached},
        {"entries that are no photos say nothing", {"-", "90:900", "-"}, "50", true, true, {1}, Outcome::ReadOn},
        {"a later empty page that ends the feed is a gap", {}, "50", false, false, {}, Outcome::Gap},
        {"a photo without a date is placed by its id", {"90:nan", "50:500"}, "50", true, true, {0}, Outcome::Reached},
        {"nothing known yet, more pages: read on", {"20:200", "10:100"}, "0", true, true, {0, 1}, Outcome::ReadOn},
        {"nothing known yet, the feed ends: all of it read, no gap", {"20:200", "10:100"}, "0", true, false, {0, 1},
         Outcome::Reached},
        {"no mark at all", {"20:200"}, "", false, false, {0}, Outcome::Reached},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of ids is passed in as a function. It must not be plain text order: "100" is
        // newer than "99", and "9" is older than "10", though text comparison says the opposite in
        // both cases.
        const FeedScan scan =
            scanFeedPageByID(entries(c.entries), c.mark, mastodon::IdOrder::isNewer, c.firstPage, c.hasOlder);
        EXPECT_EQ(scan.newer, c.newer);
        EXPECT_EQ(scan.outcome, c.outcome);
    }
}

// Filing depends on the order of the entries, because the first strip that takes a post keeps it.
// A boost by an account without a strip does not use the post up: after "9/3:1@stranger" the
// author's own "3:1" still goes to strip 0. After "9/3:1@b" it goes nowhere, as strip 1 has it.
TEST(FeedScanTest, EachPostIsFiledOnceInTheFirstStripThatReceivesItInFeedOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;  // as above; a post's author is "author"
        std::vector<std::string> held;     // post ids the strips hold already
        // One slot for each entry, photo or not, holding an index into strips or nothing if the
        // entry is not filed.
        std::vector<std::optional<std::size_t>> filed;
    };
    // The strips: 0 is the author's, 1 and 2 followed boosters'.
    const std::vector<std::string> strips{"author", "b", "c"};
    const auto none = std::nullopt;
    const std::vector<Case> cases{
        {"a post goes to its author", {"9:1"}, {}, {0}},
        {"a boost goes to its booster", {"9/3:1@b"}, {}, {1}},
        {"a boost by an account without a strip goes nowhere", {"9/3:1@stranger"}, {}, {none}},
        {"a boost by an unfollowed account leaves the post to its author", {"9/3:1@stranger", "3:1"}, {}, {none, 0}},
        {"boosted by two followed accounts: the first boost", {"9/3:1@c", "8/3:1@b"}, {}, {2, none}},
        {"boosted, then the author's own entry: the booster's", {"9/3:1@b", "3:1"}, {}, {1, none}},
        {"a post a strip holds already is not filed again", {"9/3:1@b", "7:1"}, {"3"}, {none, 0}},
        {"the same entry met twice", {"9:1", "9:1"}, {}, {0, none}},
        {"an entry that is no photo", {"-", "9:1"}, {}, {none, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds post ids, not entry ids: with "3" held, the boost "9/3" is skipped although entry
        // "9" was never seen.
        const std::unordered_set<std::string> held(c.held.begin(), c.held.end());
        EXPECT_EQ(fileFeedEntries(entries(c.entries), strips, held), c.filed);
    }
}

}  // namespace
}  // namespace halvane
