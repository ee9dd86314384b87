#pragma once

#include "service/Posts.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace halvane {

// The newest photo known before a refresh: the feed is read down to it.
struct FeedMark {
    double createdTime = 0;  // milliseconds since 1970 UTC; 0 when nothing is known yet
    std::string photoID;
};

// What one page of the feed says against the mark.
struct FeedScan {
    enum class Outcome {
        ReadOn,   // every photo of the page is above the mark: the next page may hold more
        Reached,  // the page reaches the mark (or the feed has nothing): the photos found are all
        Gap,      // the feed ended above the mark: too much is missing to patch it in
    };

    // Indices, in page order, of the entries above the mark.
    std::vector<std::size_t> newer;
    Outcome outcome = Outcome::ReadOn;
};

// Scans one page of a feed kept in date order, newest first. The whole page is read: photos after
// a known one may still be new (several of one second, posts delivered late). An entry that is no
// photo (no id) says nothing of where the feed stands; a first page without photos means nothing is
// new.
FeedScan scanFeedPage(const std::vector<PostRecord>& page, const FeedMark& mark, bool firstPage, bool hasOlderPage);

// The server's order of ids: true when `a` is the newer.
using IdIsNewer = std::function<bool(std::string_view a, std::string_view b)>;

// The id an entry takes its place in the feed by: a boost's own, not its post's.
const std::string& feedEntryID(const PostRecord& entry);

// "" or "0": no entry of the feed is known yet.
bool isNoEntryID(std::string_view entryID);

// Scans one page of a feed kept in the server's id order (entries take their ids as they arrive, so
// a post delivered late, or a boost of an old post, has the newest id and an older date). The mark
// is the newest entry id seen; dates count for nothing. A page that holds an entry not newer than
// the mark proves that nothing between is missing. With no mark at all, nothing known can be
// missing either: the end of the feed is reached, not a gap.
FeedScan scanFeedPageByID(const std::vector<PostRecord>& page, std::string_view markEntryID, const IdIsNewer& isNewer,
                          bool firstPage, bool hasOlderPage);

// Which strip each feed entry goes to: a post to its author's, a boost to its booster's; none when
// that account has no strip. A post is filed once: in the first strip that receives it in feed
// order, or nowhere when a strip holds it already (`heldPostIDs`), so a post boosted by two
// followed accounts, or boosted and also posted by a followed author, shows once.
std::vector<std::optional<std::size_t>> fileFeedEntries(const std::vector<PostRecord>& entries,
                                                        const std::vector<std::string>& stripIDs,
                                                        std::unordered_set<std::string> heldPostIDs);

}  // namespace halvane
