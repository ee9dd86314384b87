/*
 * Joins the follow list to the present users by sorting indices of both by id and walking them
 * side by side. The inputs stay in place, so the result can refer to them by index.
 */
#include "shell/FollowMerge.h"

#include <algorithm>
#include <numeric>

namespace halvane {

std::vector<MergedUser> mergeFollows(const std::vector<std::string>& userIDs, const std::vector<AccountRef>& follows) {
    std::vector<std::size_t> followOrder;
    followOrder.reserve(follows.size());
    for (std::size_t f = 0; f < follows.size(); ++f)
        if (!follows[f].id.empty()) followOrder.push_back(f);
    const auto followID = [&](std::size_t f) -> const std::string& { return follows[f].id; };
    std::stable_sort(followOrder.begin(), followOrder.end(),
                     [&](std::size_t a, std::size_t b) { return followID(a) < followID(b); });
    // std::unique needs equal ids side by side, and the stable sort has put the earliest of them
    // in front.
    followOrder.erase(std::unique(followOrder.begin(), followOrder.end(),
                                  [&](std::size_t a, std::size_t b) { return followID(a) == followID(b); }),
                      followOrder.end());

    std::vector<std::size_t> users(userIDs.size());
    std::iota(users.begin(), users.end(), std::size_t{0});
    std::stable_sort(users.begin(), users.end(), [&](std::size_t a, std::size_t b) { return userIDs[a] < userIDs[b]; });

    // One walk through both, in id order.
    std::vector<MergedUser> merged;
    merged.reserve(followOrder.size());
    std::size_t u = 0;
    // Users "45", "123" and follows "123", "7": "123" gives {1, 0}, "45" is passed over, and "7"
    // gives {none, 1}.
    for (const std::size_t f : followOrder) {
        while (u < users.size() && userIDs[users[u]] < followID(f)) ++u;  // no longer followed
        if (u < users.size() && userIDs[users[u]] == followID(f)) {
            merged.push_back({users[u], f});
            // Steps past the kept user; another of the same id is then smaller than the next
            // follow's id and is skipped.
            ++u;
        } else {
            merged.push_back({std::nullopt, f});
        }
    }
    return merged;
}

}  // namespace halvane
