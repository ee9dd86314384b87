#pragma once

#include "service/Posts.h"

#include <cstddef>
#include <string>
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

// Scans one page, newest first. The whole page is read: photos after a known one may still be new
// (several of one second, posts delivered late). An entry that is no photo (no id) says nothing of
// where the feed stands; a first page without photos means nothing is new.
FeedScan scanFeedPage(const std::vector<PostRecord>& page, const FeedMark& mark, bool firstPage, bool hasOlderPage);

}  // namespace halvane
