/*
 * Declares the row types and the SQLite-backed store that hold the photo service's users, posts,
 * relationships, likes, comments, tokens and consents. A post has two keys: num, the public one,
 * is used to fetch, delete and page posts, while seq links a post to its tags, likes and comments.
 * A caller usually loads a MediaRow by num and then passes its seq to the other calls. Both are
 * plain 64-bit integers, so the compiler does not notice when one is passed for the other.
 */
#pragma once

#include "photoservice/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvane::photoservice {

struct UserRow {
    std::int64_t id = 0;
    std::string username;
    std::string fullName;
    // An absent name part is distinct from an empty one; fullName is a separate field and has no
    // absent state.
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::string bio;
    std::string website;
    bool isPrivate = false;
};

struct LocationRow {
    std::int64_t id = 0;
    std::string name;
    double latitude = 0;
    double longitude = 0;
};

struct MediaRow {
    std::int64_t seq = 0;
    std::int64_t num = 0;  // the numeric part of the media id; grows with the creation time
    std::int64_t owner = 0;
    std::int64_t createdTime = 0;  // seconds
    bool isVideo = false;
    std::optional<std::string> caption;
    std::int64_t captionId = 0;
    std::string filter;
    // Unset for a post without a place, so 0,0 coordinates need no special meaning.
    std::optional<LocationRow> location;
    std::string shortcode;
};

struct CommentRow {
    std::int64_t id = 0;
    std::int64_t user = 0;
    std::int64_t createdTime = 0;
    std::string text;
};

struct UserCounts {
    std::int64_t media = 0;
    std::int64_t follows = 0;
    std::int64_t followedBy = 0;
};

// Pairs the account with a seq, because followsPage pages by seq and UserRow has no such field.
struct FollowEntry {
    std::int64_t seq = 0;
    UserRow user;
};

// Relationship states as the service writes them.
inline constexpr const char* kFollows = "follows";
inline constexpr const char* kRequested = "requested";
inline constexpr const char* kNone = "none";

std::string formatMediaId(std::int64_t num, std::int64_t owner);
// The numeric part of "<19 digits>_<owner>"; a bare number is accepted too.
std::optional<std::int64_t> parseMediaNum(const std::string& mediaId);
// Needs seq as well as the time, so the number can only be worked out once seq is known.
std::int64_t mediaNumFor(std::int64_t createdTime, std::int64_t seq);
std::string commentIdText(std::int64_t id);

// The service's data in SQLite. Every operation takes the database lock itself; a caller that needs
// several reads to agree holds `lock()` around them.
class Store {
public:
    explicit Store(const std::string& path);

    // The mutex is recursive, so a thread holding this lock can still call methods that lock
    // again. Keep the result in a named variable: a discarded temporary unlocks at the end of its
    // statement.
    std::unique_lock<std::recursive_mutex> lock() { return db_.lock(); }
    Database& database() { return db_; }

    std::optional<std::string> meta(const std::string& key);
    void setMeta(const std::string& key, const std::string& value);

    void insertUser(const UserRow& user);
    std::optional<UserRow> user(std::int64_t id);
    std::optional<UserRow> userByName(const std::string& username);
    std::vector<UserRow> allUsers();
    UserCounts counts(std::int64_t user);

    std::string outgoingStatus(std::int64_t from, std::int64_t to);
    // The status is free text to the compiler, so pass one of the constants above rather than a
    // literal.
    void setRelationship(std::int64_t from, std::int64_t to, const char* status);  // kNone removes it
    // Takes the owner's whole row, which carries isPrivate, so the caller loads the user first.
    bool canView(std::int64_t viewer, const UserRow& owner);
    std::vector<FollowEntry> followsPage(std::int64_t user, std::optional<std::int64_t> beforeSeq, int limit);

    std::int64_t insertMedia(MediaRow& media, const std::vector<std::string>& tags);  // fills seq and num
    std::optional<MediaRow> media(std::int64_t num);
    bool isDeleted(std::int64_t num);
    void deleteMedia(std::int64_t num);
    std::vector<MediaRow> userMedia(std::int64_t owner, std::optional<std::int64_t> maxNum, int limit);
    std::vector<MediaRow> feed(std::int64_t viewer, std::optional<std::int64_t> maxNum, int limit);
    std::vector<MediaRow> tagMedia(const std::string& tag, std::int64_t viewer, std::optional<std::int64_t> maxNum,
                                   int limit);
    std::vector<std::string> mediaTags(std::int64_t seq);
    std::int64_t tagCount(const std::string& tag);

    std::int64_t likeCount(std::int64_t seq);
    std::vector<UserRow> likers(std::int64_t seq, int limit);
    bool hasLiked(std::int64_t seq, std::int64_t user);
    void like(std::int64_t seq, std::int64_t user, std::int64_t time);
    void unlike(std::int64_t seq, std::int64_t user);

    std::int64_t commentCount(std::int64_t seq);
    std::vector<CommentRow> latestComments(std::int64_t seq, int limit);  // oldest first
    CommentRow addComment(std::int64_t seq, std::int64_t user, std::int64_t time, const std::string& text);

    // Token calls work on a hash, so storing, looking up and revoking must all hash the token the
    // same way.
    void storeToken(const std::string& hash, std::int64_t user, const std::string& clientId, std::int64_t time);
    std::optional<std::int64_t> tokenUser(const std::string& hash);
    bool revokeToken(const std::string& hash);

    void registerClient(const std::string& id, const std::string& redirectUri);
    // Empty for an unregistered id; the web sign-in flow relies on that to tell an unknown client
    // from a wrong redirect address.
    std::optional<std::string> clientRedirect(const std::string& id);
    bool hasConsent(std::int64_t user, const std::string& clientId);
    void addConsent(std::int64_t user, const std::string& clientId);

private:
    MediaRow readMedia(Statement& statement);
    std::vector<MediaRow> readMediaList(Statement& statement);
    Database db_;
};

}  // namespace halvane::photoservice
