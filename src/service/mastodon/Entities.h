#pragma once

#include "service/Accounts.h"
#include "service/Posts.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

// The Mastodon-compatible API's entities read into the app's records. A member that is missing, null
// or of another type reads as empty or zero (servers differ, and Pixelfed sends some ids as
// numbers); none of these throws.
namespace halvane::mastodon {

// An Account entity: `acct` is "name@host" for an account of another server.
AccountRef accountFrom(const nlohmann::json& account);
AccountInfo accountInfoFrom(const nlohmann::json& account);
// A Relationship entity.
Relationship relationshipFrom(const nlohmann::json& relationship);
// The entry for `accountID` of a relationships answer: an array of them, or Pixelfed's object keyed
// "0", "1"…, or one relationship alone; none when the answer holds no entry of that account.
std::optional<Relationship> relationshipIn(const nlohmann::json& answer, const std::string& accountID);

MediaItem mediaFrom(const nlohmann::json& attachment);
// A Status entity. A boost is the post it boosts: its own id is the entry id and its account the
// booster. An entry that is no object, or has no id, gives an empty record.
PostRecord postFrom(const nlohmann::json& status);
// The entries of a list answer, in order; empty when the answer is no list.
std::vector<PostRecord> postsFrom(const nlohmann::json& list);
std::vector<AccountRef> accountsFrom(const nlohmann::json& list);
// The replies of a Context entity's `descendants`, oldest first, as the comments screen lists them.
std::vector<PostRecord> commentsFrom(const nlohmann::json& context);

// Whether a post has a picture to show: an image, or a video or gifv with a still.
bool hasPicture(const PostRecord& post);

}  // namespace halvane::mastodon
