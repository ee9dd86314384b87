/*
 * Compares pages of a feed with the newest entry known, and assigns entries to strips. Both scans
 * collect the indices of new entries over the whole page and leave the verdict to outcomeOf; one
 * goes by date, the other by entry id. fileFeedEntries answers with one slot for each entry, in
 * the order given.
 */
#include "shell/FeedScan.h"

#include <unordered_map>

namespace halvane {

namespace {

FeedScan::Outcome outcomeOf(bool reached, bool hasOlderPage) {
    // Tested first: a page that reaches the mark is enough even when no older page follows.
    if (reached) return FeedScan::Outcome::Reached;
    return hasOlderPage ? FeedScan::Outcome::ReadOn : FeedScan::Outcome::Gap;
}

}  // namespace

FeedScan scanFeedPage(const std::vector<PostRecord>& page, const FeedMark& mark, bool firstPage, bool hasOlderPage) {
    FeedScan scan;
    bool reached = false;
    std::size_t photos = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const PostRecord& entry = page[i];
        if (entry.id.empty()) continue;
        ++photos;
        // With a mark of time 1000 and photo "7", photo "8" at 1000 is new, while "7" itself or a
        // photo at 999 reaches the mark.
        if (entry.createdMs >= mark.createdTime && entry.id != mark.photoID) {
            scan.newer.push_back(i);
        } else {
            reached = true;
        }
    }
    if (firstPage && photos == 0) reached = true;
    scan.outcome = outcomeOf(reached, hasOlderPage);
    return scan;
}

const std::string& feedEntryID(const PostRecord& entry) { return entry.entryID.empty() ? entry.id : entry.entryID; }

bool isNoEntryID(std::string_view entryID) { return entryID.empty() || entryID == "0"; }

FeedScan scanFeedPageByID(const std::vector<PostRecord>& page, std::string_view markEntryID, const IdIsNewer& isNewer,
                          bool firstPage, bool hasOlderPage) {
    FeedScan scan;
    const bool noMark = isNoEntryID(markEntryID);
    bool reached = false;
    std::size_t photos = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const PostRecord& entry = page[i];
        if (entry.id.empty()) continue;
        ++photos;
        // Without a mark isNewer is not called, so it never gets "" or "0" as the mark.
        if (noMark || isNewer(feedEntryID(entry), markEntryID)) {
            scan.newer.push_back(i);
        } else {
            reached = true;
        }
    }
    if (firstPage && photos == 0) reached = true;
    if (noMark && !hasOlderPage) reached = true;
    scan.outcome = outcomeOf(reached, hasOlderPage);
    return scan;
}

std::vector<std::optional<std::size_t>> fileFeedEntries(const std::vector<PostRecord>& entries,
                                                        const std::vector<std::string>& stripIDs,
                                                        std::unordered_set<std::string> heldPostIDs) {
    std::unordered_map<std::string_view, std::size_t> strips;
    // Of a repeated strip id the first index stays, as emplace does not overwrite.
    for (std::size_t i = 0; i < stripIDs.size(); ++i) strips.emplace(stripIDs[i], i);
    std::vector<std::optional<std::size_t>> filed;
    filed.reserve(entries.size());
    for (const PostRecord& entry : entries) {
        const std::string& owner = entry.boostedBy ? entry.boostedBy->id : entry.author.id;
        const auto strip = strips.find(owner);
        // The insert stands last, so a post turned away for want of a strip is not noted as held.
        // If its author has no strip it gives none, and a later boost by the owner of strip 2
        // still gives 2.
        if (entry.id.empty() || owner.empty() || strip == strips.end() || !heldPostIDs.insert(entry.id).second) {
            filed.emplace_back();
            continue;
        }
        filed.emplace_back(strip->second);
    }
    return filed;
}

}  // namespace halvane
