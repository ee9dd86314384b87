#include "shell/FeedScan.h"

namespace halvane {

FeedScan scanFeedPage(const std::vector<PostRecord>& page, const FeedMark& mark, bool firstPage, bool hasOlderPage) {
    FeedScan scan;
    bool reached = false;
    std::size_t photos = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const PostRecord& entry = page[i];
        if (entry.id.empty()) continue;
        ++photos;
        if (entry.createdMs >= mark.createdTime && entry.id != mark.photoID) {
            scan.newer.push_back(i);
        } else {
            reached = true;
        }
    }
    if (firstPage && photos == 0) reached = true;
    if (reached) {
        scan.outcome = FeedScan::Outcome::Reached;
    } else {
        scan.outcome = hasOlderPage ? FeedScan::Outcome::ReadOn : FeedScan::Outcome::Gap;
    }
    return scan;
}

}  // namespace halvane
