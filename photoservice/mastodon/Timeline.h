#pragma once

#include "photoservice/ServiceContext.h"
#include "photoservice/mastodon/Identifiers.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvane::photoservice::mastodon {

// What the timeline holds besides the photo service's posts: their comments as replies, boosts and
// posts with text only. Stored in the service's database beside the posts, so ids stay put.
enum class EntryKind { Post = 0, Reply = 1, Boost = 2, Note = 3 };

struct Entry {
    std::int64_t ord = 0;  // the order in which entries reached the service; the status id grows with it
    EntryKind kind = EntryKind::Post;
    std::int64_t ref = 0;  // Post: the media's seq; Reply: the comment's id; Boost: the boosted entry's ord
    std::int64_t account = 0;
    std::int64_t createdTime = 0;
    std::int64_t inReplyTo = 0;  // Reply: the ord of the entry it answers
    std::string text;            // Note: its text
};

// How a post's media and warning look, beside what the photo service knows of it.
enum class PostLook {
    Plain, MultiMedia, SpoilerSensitive, SensitiveOnly, UrlNull, MetaMissing, AudioOnly, AudioAndUnknown, RichText, Gifv
};

struct PostMedia {
    std::int64_t seq = 0;
    std::int64_t owner = 0;
    std::int64_t createdTime = 0;
    bool isVideo = false;
    std::optional<std::string> caption;
    bool deleted = false;
};

struct CommentText {
    std::int64_t user = 0;
    std::string text;
};

class Timeline {
public:
    explicit Timeline(ServiceContext& context);  // builds the timeline of a fresh data set

    // Adds the entries of posts and comments that the photo service gained since; the caller holds
    // the store's lock.
    void sync();
    Entry append(EntryKind kind, std::int64_t ref, std::int64_t account, std::int64_t createdTime,
                 std::int64_t inReplyTo = 0, const std::string& text = {});

    std::optional<Entry> entry(std::int64_t ord);
    std::optional<Entry> postEntry(std::int64_t mediaSeq);
    std::optional<PostMedia> postMedia(std::int64_t seq);
    std::optional<CommentText> comment(std::int64_t id);
    std::vector<Entry> replies(std::int64_t ord);  // direct replies, oldest first
    std::int64_t replyCount(std::int64_t ord);
    std::int64_t boostCount(std::int64_t ord);
    std::int64_t entryCount(std::int64_t account);
    std::optional<std::int64_t> lastEntryTime(std::int64_t account);
    std::int64_t lastOrd();

    PostLook look(std::int64_t mediaSeq) const;
    std::string remoteHost(std::int64_t user) const;  // "" for a local account
    std::int64_t blocker() const { return blocker_; }
    const nlohmann::json& fixtures() const { return fixtures_; }
    const StatusIds& statusIds() const { return *statusIds_; }
    std::uint64_t salt() const { return salt_; }

    static Entry readEntry(Statement& statement);
    static constexpr const char* kEntryColumns = "ord, kind, ref, account, created_time, in_reply_to, text";

private:
    void build();
    void load();

    ServiceContext& context_;
    std::uint64_t salt_ = 0;
    std::unique_ptr<StatusIds> statusIds_;
    std::map<std::int64_t, PostLook> looks_;
    std::map<std::int64_t, std::string> remote_;
    std::int64_t blocker_ = 0;
    nlohmann::json fixtures_;
};

}  // namespace halvane::photoservice::mastodon
