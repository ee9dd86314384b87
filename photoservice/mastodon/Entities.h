#pragma once

#include "photoservice/mastodon/Identifiers.h"
#include "photoservice/mastodon/Timeline.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <unordered_map>

namespace halvane::photoservice::mastodon {

// Text with its HTML as the servers send it: mention and tag links, links cut with invisible and
// ellipsis spans, entities, paragraphs and line breaks; and the records the links point at.
struct RichText {
    std::string html;
    nlohmann::json mentions = nlohmann::json::array();
    nlohmann::json tags = nlohmann::json::array();
    nlohmann::json emojis = nlohmann::json::array();
};

// Builds the API's entities from the store. One per answer: it remembers the accounts it met.
class Entities {
public:
    Entities(ServiceContext& context, Timeline& timeline, const AccountIds& accounts, bool pixelfed);

    nlohmann::json account(const UserRow& user);
    nlohmann::json account(std::int64_t userId);
    // Null when the viewer may not see it (or it is gone).
    nlohmann::json status(const Entry& entry, std::int64_t viewer);
    nlohmann::json relationship(std::int64_t viewer, std::int64_t target);
    RichText richText(const std::string& text);

    bool canSee(const Entry& entry, std::int64_t viewer);
    std::string statusId(const Entry& entry) const { return timeline_.statusIds().idOf(entry.ord); }
    std::string accountUrl(const UserRow& user) const;
    std::string acct(const UserRow& user) const;
    const std::optional<UserRow>& user(std::int64_t id);
    std::optional<UserRow> userByName(const std::string& name);

    static std::string blurhashOf(const std::string& attachmentId, int width, int height);
    // The sizes of an attachment's original picture, from its id.
    static std::pair<int, int> pictureSize(const std::string& attachmentId);

private:
    nlohmann::json accountOf(const UserRow& user);
    nlohmann::json ownStatus(const Entry& entry, std::int64_t viewer);
    nlohmann::json attachments(const Entry& entry, const PostMedia& media, PostLook look);
    nlohmann::json attachment(const std::string& id, const std::string& type, std::uint64_t bits);
    std::string noteHtml(const UserRow& user);
    nlohmann::json emoji(const std::string& shortcode) const;

    ServiceContext& context_;
    Timeline& timeline_;
    const AccountIds& accounts_;
    bool pixelfed_;
    std::string base_;
    std::unordered_map<std::int64_t, std::optional<UserRow>> users_;
    std::unordered_map<std::string, std::optional<UserRow>> names_;
    std::unordered_map<std::int64_t, nlohmann::json> accountCache_;  // an answer names the same people often
};


}  // namespace halvane::photoservice::mastodon
