#pragma once

#include <optional>
#include <string>

namespace halvane {

// An account as lists of accounts give it (follows, search results, a post's author).
struct AccountRef {
    std::string id;        // unique on its server only
    std::string userName;  // the name on the account's own server
    // The name as the session's server writes it: "name@host" for an account of another server,
    // the user name for one of its own.
    std::string acct;
    std::string displayName;
    // The name in two parts, for a service that gives it so; either may be missing.
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::string avatarURL;
    std::optional<std::string> bio;  // plain text; missing when the service did not say
};

// An account with its profile's counts.
struct AccountInfo : AccountRef {
    bool locked = false;
    int posts = 0;
    int followers = 0;
    int following = 0;
};

// One direction of a follow.
enum class FollowState { None, Follows, Requested };

// The session's account and another one. A direction the answer left out (a follow request's
// answer may) is unknown, not "none".
struct Relationship {
    std::optional<FollowState> outgoing;  // the session's account → the other
    std::optional<FollowState> incoming;  // the other → the session's account
    bool blocking = false;
    bool blockedBy = false;
};

// A hashtag's details.
struct TagInfo {
    std::string name;
    std::optional<int> postCount;  // none where the service gives no total
};

}  // namespace halvane
