#pragma once

#include "service/Accounts.h"
#include "service/Page.h"
#include "service/Posts.h"
#include "service/ServiceError.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace halvane::runtime {
class Event;
}

namespace halvane {
class InstagramURLLoader;
}

// The v1 API's answers read into the typed records. A missing or mistyped member reads as empty or
// zero, as the service was not always tidy; none of these throws.
namespace halvane::v1 {

// A user object (a follow, a search result, a post's owner, the signed-in user).
AccountRef accountFrom(const nlohmann::json& user);
// The user object of a details answer, with its counts.
AccountInfo accountInfoFrom(const nlohmann::json& user);
Relationship relationshipFrom(const nlohmann::json& relationship);
// A media object, with the latest comments it carries.
PostRecord postFrom(const nlohmann::json& media);
PostRecord commentFrom(const nlohmann::json& comment);
TagInfo tagFrom(const nlohmann::json& tag);

// Every entry of a `data` list, in order; an entry that is no object gives an empty record.
std::vector<PostRecord> postsFrom(const nlohmann::json& list);
std::vector<AccountRef> accountsFrom(const nlohmann::json& list);

// The `data` list of an answer; none when it has none (a broken answer, not an empty page).
const nlohmann::json* dataList(const nlohmann::json& answer);
// The `data` object of an answer; none when it has none.
const nlohmann::json* dataObject(const nlohmann::json& answer);
// The pagination member `key` of an answer; none when missing or empty.
std::optional<std::string> paginationText(const nlohmann::json& answer, std::string_view key);

// A page of a media list or the feed, which continues below `next_max_id`; none without a list.
std::optional<Page<PostRecord>> postsPageFrom(const nlohmann::json& answer);
// A page of follows, which continues at the `next_url` address; none without a list.
std::optional<Page<AccountRef>> followsPageFrom(const nlohmann::json& answer);

// A failure as the loader or the web view reported it.
ServiceError errorFrom(const runtime::Event& failure);
// The same, with what the loader kept of the answer (a refusal's error type may sit in its body).
ServiceError errorFrom(const InstagramURLLoader& loader, const runtime::Event& failure);
// An answer that came whole but is not what was asked for.
ServiceError badAnswer(std::string message = {});

}  // namespace halvane::v1
