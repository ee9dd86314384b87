#pragma once

#include "photoservice/Store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace halvane::photoservice {

struct SeedSize {
    int followedAccounts = 40;  // accepted follows of the demo user, special accounts included
    int otherAccounts = 160;    // likers, commenters, search results
    int posts = 3000;           // every account's posts together, the demo user's own included
    int ownPosts = 24;
    int days = 60;              // posts are spread over this many days before the service's clock
};

// What the tests and the app need to know about the seeded data.
struct SeedInfo {
    std::string demoUserId;
    std::string demoUserName;
    std::string privateFollowedId;     // private, followed by the demo user
    std::string privateNotFollowedId;  // private, not followed
    std::string pendingRequestId;      // private, the demo user's request waits
    std::vector<std::string> noPostsIds;
    std::string popularTag;            // a tag on hundreds of posts (at the default size)
    std::string dottedName;            // a user name with a dot
    std::string underscoreName;        // a user name with an underscore
    std::string accentedFullName;      // a full name with accented letters
    int followedCount = 0;
    int postCount = 0;
};

std::string seedInfoToJson(const SeedInfo& info);
SeedInfo seedInfoFromJson(const std::string& text);

// The tag names of a caption, lower case, in order of appearance, each once.
std::vector<std::string> extractTags(const std::string& text);

// Fills an empty store; the same seed and clock give the same data.
SeedInfo seedStore(Store& store, std::uint64_t seed, const SeedSize& size, std::int64_t nowSeconds);

}  // namespace halvane::photoservice
