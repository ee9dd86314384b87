/*
 * Keeps accounts, follows, posts, likes, comments, tokens and consents in one SQLite database and
 * turns its rows into plain structs. Query methods first take the guard from lock() and hold it
 * until they return, so their statements are destroyed before it is released. A post has two keys:
 * num, built from its time, serves public ids and paging, while seq, its insertion number, links
 * likes and comments. A caller therefore goes from parseMediaNum through media() to a row, and
 * passes that row's seq to the like and comment methods.
 */
#include "photoservice/Store.h"

#include "photoservice/HttpUtil.h"

#include <cstdio>
#include <stdexcept>

namespace halvane::photoservice {

namespace {
// Runs on each open, so each statement must tolerate existing objects; IF NOT EXISTS also means
// that editing a column here does not alter a table already on disk. The UNIQUE pair in follows is
// what the upsert in setRelationship relies on, and follows.seq gives the follow list its order.
// The media column in likes and comments holds media.seq, not num. media_tags carries both: num
// for ordered paging within a tag, seq for joining back to the post.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY, username TEXT NOT NULL UNIQUE COLLATE NOCASE, full_name TEXT NOT NULL,
  first_name TEXT, last_name TEXT, bio TEXT NOT NULL, website TEXT NOT NULL, is_private INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS follows(
  seq INTEGER PRIMARY KEY AUTOINCREMENT, follower INTEGER NOT NULL, followee INTEGER NOT NULL,
  status TEXT NOT NULL, UNIQUE(follower, followee));
CREATE INDEX IF NOT EXISTS follows_by_follower ON follows(follower, status, seq);
CREATE INDEX IF NOT EXISTS follows_by_followee ON follows(followee, status);
CREATE TABLE IF NOT EXISTS media(
  seq INTEGER PRIMARY KEY, num INTEGER NOT NULL UNIQUE, owner INTEGER NOT NULL, created_time INTEGER NOT NULL,
  is_video INTEGER NOT NULL, caption TEXT, caption_id INTEGER NOT NULL, filter TEXT NOT NULL,
  location_id INTEGER, location_name TEXT, latitude REAL, longitude REAL, shortcode TEXT NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS media_by_owner ON media(owner, num);
CREATE TABLE IF NOT EXISTS media_tags(tag TEXT NOT NULL, num INTEGER NOT NULL, seq INTEGER NOT NULL,
  PRIMARY KEY(tag, num)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS tags_by_media ON media_tags(seq);
CREATE TABLE IF NOT EXISTS likes(media INTEGER NOT NULL, user INTEGER NOT NULL, created_time INTEGER NOT NULL,
  PRIMARY KEY(media, user)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS comments(id INTEGER PRIMARY KEY, media INTEGER NOT NULL, user INTEGER NOT NULL,
  created_time INTEGER NOT NULL, text TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS comments_by_media ON comments(media, id);
CREATE TABLE IF NOT EXISTS tokens(hash TEXT PRIMARY KEY, user INTEGER NOT NULL, client_id TEXT NOT NULL,
  created_time INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS clients(id TEXT PRIMARY KEY, redirect_uri TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS consents(user INTEGER NOT NULL, client_id TEXT NOT NULL, PRIMARY KEY(user, client_id));
)SQL";

// readMedia reads these by position, so the order here, in readMedia and in the prefixed list in
// tagMedia must change together.
constexpr const char* kMediaColumns =
    "seq, num, owner, created_time, is_video, caption, caption_id, filter, location_id, location_name, latitude, "
    "longitude, shortcode";

// Comment ids look like the service's long numeric ids.
constexpr std::int64_t kCommentIdBase = 17840000000000000;

// Reads eight columns in the order of kUserColumns, starting at `first`; followsPage passes 1
// because its column 0 is the follow's seq. The joins in followsPage and likers spell out the same
// list with a table prefix and must keep that order too.
UserRow readUser(Statement& s, int first = 0) {
    UserRow user;
    user.id = s.integer(first);
    user.username = s.text(first + 1);
    user.fullName = s.text(first + 2);
    user.firstName = s.optionalText(first + 3);
    user.lastName = s.optionalText(first + 4);
    user.bio = s.text(first + 5);
    user.website = s.text(first + 6);
    user.isPrivate = s.integer(first + 7) != 0;
    return user;
}

constexpr const char* kUserColumns = "id, username, full_name, first_name, last_name, bio, website, is_private";

// Joins the pieces without separators, so `head` has to end with a space and `tail` has to start
// with one.
std::string sql(const std::string& head, const char* columns, const std::string& tail) {
    return head + columns + tail;
}
}  // namespace

// Joins num, zero-padded to 19 digits, and the owner: num 1400000000000000012 of owner 7 becomes
// "1400000000000000012_7". Two 64-bit numbers need at most 42 bytes with separator and terminator,
// so the buffer cannot truncate them.
std::string formatMediaId(std::int64_t num, std::int64_t owner) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%019lld_%lld", static_cast<long long>(num), static_cast<long long>(owner));
    return buffer;
}

// Accepts both the full "num_owner" form and a bare num. When an underscore is present, the part
// after it must parse as an id as well, but only the num is returned.
std::optional<std::int64_t> parseMediaNum(const std::string& mediaId) {
    auto underscore = mediaId.find('_');
    std::string head = mediaId.substr(0, underscore);
    if (underscore != std::string::npos && !parseId(mediaId.substr(underscore + 1))) return std::nullopt;
    return parseId(head);
}

// Puts the time in the high digits and seq in the low nine, so sorting by num sorts by time first
// and separates posts of the same second. Time 1400000000 with seq 12 gives 1400000000000000012.
// The time has to stay below about 9.2 billion seconds for the result to fit in 64 bits.
std::int64_t mediaNumFor(std::int64_t createdTime, std::int64_t seq) {
    return createdTime * 1'000'000'000 + seq % 1'000'000'000;
}

// The database keeps the small row id and the base is added only for display: row 5 reads
// "17840000000000005".
std::string commentIdText(std::int64_t id) { return std::to_string(kCommentIdBase + id); }

Store::Store(const std::string& path) : db_(path) { db_.execute(kSchema); }

std::optional<std::string> Store::meta(const std::string& key) {
    auto guard = lock();
    auto s = db_.prepare("SELECT value FROM meta WHERE key = ?");
    s.bind(1, key);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

// REPLACE works through the primary key on `key`, so a second call overwrites the earlier value.
void Store::setMeta(const std::string& key, const std::string& value) {
    auto guard = lock();
    db_.prepare("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)").bind(1, key).bind(2, value).run();
}

// A plain INSERT: a repeated id, or a username differing from an existing one only in ASCII case,
// violates a table constraint instead of overwriting the row.
void Store::insertUser(const UserRow& u) {
    auto guard = lock();
    db_.prepare("INSERT INTO users(id, username, full_name, first_name, last_name, bio, website, is_private) "
                "VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, u.id)
        .bind(2, u.username)
        .bind(3, u.fullName)
        .bind(4, u.firstName)
        .bind(5, u.lastName)
        .bind(6, u.bio)
        .bind(7, u.website)
        .bind(8, u.isPrivate ? 1 : 0)
        .run();
}

std::optional<UserRow> Store::user(std::int64_t id) {
    auto guard = lock();
    auto s = db_.prepare(sql("SELECT ", kUserColumns, " FROM users WHERE id = ?"));
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readUser(s);
}

// The column's NOCASE collation applies to this comparison, so "Anna" finds "anna". SQLite folds
// only ASCII letters this way.
std::optional<UserRow> Store::userByName(const std::string& username) {
    auto guard = lock();
    auto s = db_.prepare(sql("SELECT ", kUserColumns, " FROM users WHERE username = ?"));
    s.bind(1, username);
    if (!s.step()) return std::nullopt;
    return readUser(s);
}

std::vector<UserRow> Store::allUsers() {
    auto guard = lock();
    auto s = db_.prepare(sql("SELECT ", kUserColumns, " FROM users ORDER BY username"));
    std::vector<UserRow> users;
    while (s.step()) users.push_back(readUser(s));
    return users;
}

// Follows count only with the status 'follows', so waiting requests appear in neither total, and
// deleted posts are left out.
UserCounts Store::counts(std::int64_t user) {
    auto guard = lock();
    UserCounts counts;
    auto media = db_.prepare("SELECT COUNT(*) FROM media WHERE owner = ? AND deleted = 0");
    media.bind(1, user);
    if (media.step()) counts.media = media.integer(0);
    auto follows = db_.prepare("SELECT COUNT(*) FROM follows WHERE follower = ? AND status = 'follows'");
    follows.bind(1, user);
    if (follows.step()) counts.follows = follows.integer(0);
    auto followers = db_.prepare("SELECT COUNT(*) FROM follows WHERE followee = ? AND status = 'follows'");
    followers.bind(1, user);
    if (followers.step()) counts.followedBy = followers.integer(0);
    return counts;
}

// No row means no relationship, which is why setRelationship deletes the row for kNone rather than
// storing that status.
std::string Store::outgoingStatus(std::int64_t from, std::int64_t to) {
    auto guard = lock();
    auto s = db_.prepare("SELECT status FROM follows WHERE follower = ? AND followee = ?");
    s.bind(1, from).bind(2, to);
    if (!s.step()) return kNone;
    return s.text(0);
}

void Store::setRelationship(std::int64_t from, std::int64_t to, const char* status) {
    auto guard = lock();
    // Wrapping in std::string compares the text; two char pointers would be compared by address.
    if (std::string(status) == kNone) {
        db_.prepare("DELETE FROM follows WHERE follower = ? AND followee = ?").bind(1, from).bind(2, to).run();
        return;
    }
    // An accepted request keeps its place in the follow list; a new follow goes to the front.
    db_.prepare("INSERT INTO follows(follower, followee, status) VALUES(?, ?, ?) "
                "ON CONFLICT(follower, followee) DO UPDATE SET status = excluded.status")
        .bind(1, from)
        .bind(2, to)
        .bind(3, status)
        .run();
}

// Public accounts and the viewer's own account need no query. Otherwise only an accepted follow
// grants access; a waiting request does not. It takes no guard itself, as outgoingStatus takes one
// for its query.
bool Store::canView(std::int64_t viewer, const UserRow& owner) {
    if (!owner.isPrivate || owner.id == viewer) return true;
    return outgoingStatus(viewer, owner.id) == kFollows;
}

// Pages from the newest follow down, with `beforeSeq` exclusive: for seqs 9, 7, 4 and a limit of
// 2, the first page holds 9 and 7, and passing 7 then returns 4. Because the cursor is a seq and
// not an offset, follows added in between do not shift later pages.
std::vector<FollowEntry> Store::followsPage(std::int64_t user, std::optional<std::int64_t> beforeSeq, int limit) {
    auto guard = lock();
    auto s = db_.prepare(
        "SELECT f.seq, u.id, u.username, u.full_name, u.first_name, u.last_name, u.bio, u.website, u.is_private "
        "FROM follows f JOIN users u ON u.id = f.followee "
        "WHERE f.follower = ? AND f.status = 'follows' AND f.seq < ? ORDER BY f.seq DESC LIMIT ?");
    s.bind(1, user).bind(2, beforeSeq.value_or(INT64_MAX)).bind(3, limit);
    std::vector<FollowEntry> page;
    while (s.step()) page.push_back({s.integer(0), readUser(s, 1)});
    return page;
}

// Fills in seq, num and, if unset, captionId on the caller's row. The guard covers both reading
// the highest seq and inserting, so two callers cannot pick the same number. MAX + 1 does not
// reuse the seq of a deleted post, because deleteMedia keeps its row.
std::int64_t Store::insertMedia(MediaRow& m, const std::vector<std::string>& tags) {
    auto guard = lock();
    auto next = db_.prepare("SELECT COALESCE(MAX(seq), 0) + 1 FROM media");
    next.step();
    m.seq = next.integer(0);
    // Needs the seq assigned just above, since num contains it.
    m.num = mediaNumFor(m.createdTime, m.seq);
    // Zero stands for "not chosen yet"; seq 12 then gets caption id 1000000012.
    if (m.captionId == 0) m.captionId = 1'000'000'000 + m.seq;
    auto insert = db_.prepare(
        "INSERT INTO media(seq, num, owner, created_time, is_video, caption, caption_id, filter, location_id, "
        "location_name, latitude, longitude, shortcode) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, m.seq).bind(2, m.num).bind(3, m.owner).bind(4, m.createdTime).bind(5, m.isVideo ? 1 : 0);
    // Parameter 13 is bound here because 9 to 12 depend on whether the post has a location.
    insert.bind(6, m.caption).bind(7, m.captionId).bind(8, m.filter).bind(13, m.shortcode);
    if (m.location)
        insert.bind(9, m.location->id).bind(10, m.location->name).bind(11, m.location->latitude).bind(12, m.location->longitude);
    else
        insert.bind(9, std::nullopt).bind(10, std::nullopt).bind(11, std::nullopt).bind(12, std::nullopt);
    insert.run();
    // OR IGNORE lets a tag that occurs twice in the list pass, as (tag, num) is the primary key.
    // Tags are stored as given and compared case-sensitively, so lookups must use the same case.
    for (const auto& tag : tags)
        db_.prepare("INSERT OR IGNORE INTO media_tags(tag, num, seq) VALUES(?, ?, ?)")
            .bind(1, tag)
            .bind(2, m.num)
            .bind(3, m.seq)
            .run();
    return m.seq;
}

MediaRow Store::readMedia(Statement& s) {
    MediaRow m;
    m.seq = s.integer(0);
    m.num = s.integer(1);
    m.owner = s.integer(2);
    m.createdTime = s.integer(3);
    m.isVideo = s.integer(4) != 0;
    m.caption = s.optionalText(5);
    m.captionId = s.integer(6);
    m.filter = s.text(7);
    // A null location_id marks a post without a location; insertMedia writes all four location
    // columns as null in that case.
    if (!s.isNull(8)) m.location = LocationRow{s.integer(8), s.text(9), s.real(10), s.real(11)};
    m.shortcode = s.text(12);
    return m;
}

// Steps the statement to its end; the caller has bound it and still holds the guard.
std::vector<MediaRow> Store::readMediaList(Statement& s) {
    std::vector<MediaRow> list;
    while (s.step()) list.push_back(readMedia(s));
    return list;
}

// A deleted post looks the same as an unknown one here; isDeleted tells the two apart.
std::optional<MediaRow> Store::media(std::int64_t num) {
    auto guard = lock();
    auto s = db_.prepare(sql("SELECT ", kMediaColumns, " FROM media WHERE num = ? AND deleted = 0"));
    s.bind(1, num);
    if (!s.step()) return std::nullopt;
    return readMedia(s);
}

bool Store::isDeleted(std::int64_t num) {
    auto guard = lock();
    auto s = db_.prepare("SELECT deleted FROM media WHERE num = ?");
    s.bind(1, num);
    return s.step() && s.integer(0) != 0;
}

// Only flags the post, so its seq and num stay taken and isDeleted can still recognise it. The tag
// rows really go, because tagCount counts them without looking at the deleted flag. Likes and
// comments remain in their tables.
void Store::deleteMedia(std::int64_t num) {
    auto guard = lock();
    db_.prepare("UPDATE media SET deleted = 1 WHERE num = ?").bind(1, num).run();
    db_.prepare("DELETE FROM media_tags WHERE num = ?").bind(1, num).run();
}

// `maxNum` is exclusive, so passing the num of the last post on a page continues right after it.
// The index on (owner, num) yields the rows already in order.
std::vector<MediaRow> Store::userMedia(std::int64_t owner, std::optional<std::int64_t> maxNum, int limit) {
    auto guard = lock();
    auto s = db_.prepare(sql("SELECT ", kMediaColumns,
                             " FROM media WHERE owner = ? AND deleted = 0 AND num < ? ORDER BY num DESC LIMIT ?"));
    s.bind(1, owner).bind(2, maxNum.value_or(INT64_MAX)).bind(3, limit);
    return readMediaList(s);
}

std::vector<MediaRow> Store::feed(std::int64_t viewer, std::optional<std::int64_t> maxNum, int limit) {
    auto guard = lock();
    // "+owner" keeps SQLite walking the time index from the newest post down, instead of gathering
    // every post of every followed account and sorting them for each page.
    auto s = db_.prepare(sql("SELECT ", kMediaColumns,
                             " FROM media WHERE deleted = 0 AND num < ?1 AND +owner IN "
                             "(SELECT followee FROM follows WHERE follower = ?2 AND status = 'follows' "
                             "UNION ALL SELECT ?2) ORDER BY num DESC LIMIT ?3"));
    // The numbered parameters let the viewer be bound once though the query uses it twice: to find
    // followed accounts and, through UNION ALL, to include the viewer's own posts.
    s.bind(1, maxNum.value_or(INT64_MAX)).bind(2, viewer).bind(3, limit);
    return readMediaList(s);
}

std::vector<MediaRow> Store::tagMedia(const std::string& tag, std::int64_t viewer, std::optional<std::int64_t> maxNum,
                                      int limit) {
    auto guard = lock();
    // Private accounts show up under a tag only for their followers.
    auto s = db_.prepare(
        "SELECT m.seq, m.num, m.owner, m.created_time, m.is_video, m.caption, m.caption_id, m.filter, m.location_id, "
        "m.location_name, m.latitude, m.longitude, m.shortcode "
        "FROM media_tags t JOIN media m ON m.seq = t.seq JOIN users u ON u.id = m.owner "
        "WHERE t.tag = ? AND t.num < ? AND m.deleted = 0 AND (u.is_private = 0 OR u.id = ? OR EXISTS "
        "(SELECT 1 FROM follows f WHERE f.follower = ? AND f.followee = u.id AND f.status = 'follows')) "
        "ORDER BY t.num DESC LIMIT ?");
    // Plain question marks are numbered by position, so the viewer is bound twice, for the owner
    // test and for the follow test. Visibility is checked inside the query so that LIMIT counts
    // only posts the viewer may see; filtering afterwards would leave short pages.
    s.bind(1, tag).bind(2, maxNum.value_or(INT64_MAX)).bind(3, viewer).bind(4, viewer).bind(5, limit);
    return readMediaList(s);
}

std::vector<std::string> Store::mediaTags(std::int64_t seq) {
    auto guard = lock();
    auto s = db_.prepare("SELECT tag FROM media_tags WHERE seq = ? ORDER BY tag");
    s.bind(1, seq);
    std::vector<std::string> tags;
    while (s.step()) tags.push_back(s.text(0));
    return tags;
}

// Counts the posts of private accounts too, so the number can exceed what tagMedia returns to a
// given viewer.
std::int64_t Store::tagCount(const std::string& tag) {
    auto guard = lock();
    auto s = db_.prepare("SELECT COUNT(*) FROM media_tags WHERE tag = ?");
    s.bind(1, tag);
    return s.step() ? s.integer(0) : 0;
}

std::int64_t Store::likeCount(std::int64_t seq) {
    auto guard = lock();
    auto s = db_.prepare("SELECT COUNT(*) FROM likes WHERE media = ?");
    s.bind(1, seq);
    return s.step() ? s.integer(0) : 0;
}

// Most recent like first; the join supplies the full account for each.
std::vector<UserRow> Store::likers(std::int64_t seq, int limit) {
    auto guard = lock();
    auto s = db_.prepare(
        "SELECT u.id, u.username, u.full_name, u.first_name, u.last_name, u.bio, u.website, u.is_private "
        "FROM likes l JOIN users u ON u.id = l.user WHERE l.media = ? ORDER BY l.created_time DESC LIMIT ?");
    s.bind(1, seq).bind(2, limit);
    std::vector<UserRow> users;
    while (s.step()) users.push_back(readUser(s));
    return users;
}

bool Store::hasLiked(std::int64_t seq, std::int64_t user) {
    auto guard = lock();
    auto s = db_.prepare("SELECT 1 FROM likes WHERE media = ? AND user = ?");
    s.bind(1, seq).bind(2, user);
    return s.step();
}

// The primary key on (media, user) makes a repeated like a no-op that keeps the time of the first
// one.
void Store::like(std::int64_t seq, std::int64_t user, std::int64_t time) {
    auto guard = lock();
    db_.prepare("INSERT OR IGNORE INTO likes(media, user, created_time) VALUES(?, ?, ?)")
        .bind(1, seq)
        .bind(2, user)
        .bind(3, time)
        .run();
}

void Store::unlike(std::int64_t seq, std::int64_t user) {
    auto guard = lock();
    db_.prepare("DELETE FROM likes WHERE media = ? AND user = ?").bind(1, seq).bind(2, user).run();
}

std::int64_t Store::commentCount(std::int64_t seq) {
    auto guard = lock();
    auto s = db_.prepare("SELECT COUNT(*) FROM comments WHERE media = ?");
    s.bind(1, seq);
    return s.step() ? s.integer(0) : 0;
}

// The inner query picks the newest comments and the outer one puts them back in reading order: of
// ids 1 to 5 with a limit of 2, it returns 4 and then 5.
std::vector<CommentRow> Store::latestComments(std::int64_t seq, int limit) {
    auto guard = lock();
    auto s = db_.prepare("SELECT id, user, created_time, text FROM (SELECT * FROM comments WHERE media = ? "
                         "ORDER BY id DESC LIMIT ?) ORDER BY id");
    s.bind(1, seq).bind(2, limit);
    std::vector<CommentRow> comments;
    while (s.step()) comments.push_back({s.integer(0), s.integer(1), s.integer(2), s.text(3)});
    return comments;
}

CommentRow Store::addComment(std::int64_t seq, std::int64_t user, std::int64_t time, const std::string& text) {
    auto guard = lock();
    db_.prepare("INSERT INTO comments(media, user, created_time, text) VALUES(?, ?, ?, ?)")
        .bind(1, seq)
        .bind(2, user)
        .bind(3, time)
        .bind(4, text)
        .run();
    // The id is read while the guard is still held, so another thread's insert cannot replace it
    // first. It is the raw row id; commentIdText turns it into the displayed one.
    return {db_.lastInsertId(), user, time, text};
}

// Expects the hash, not the token itself; tokenUser and revokeToken must be given a hash made the
// same way.
void Store::storeToken(const std::string& hash, std::int64_t user, const std::string& clientId, std::int64_t time) {
    auto guard = lock();
    db_.prepare("INSERT OR REPLACE INTO tokens(hash, user, client_id, created_time) VALUES(?, ?, ?, ?)")
        .bind(1, hash)
        .bind(2, user)
        .bind(3, clientId)
        .bind(4, time)
        .run();
}

// An unknown hash and a revoked one both give nullopt, so a caller cannot distinguish them.
std::optional<std::int64_t> Store::tokenUser(const std::string& hash) {
    auto guard = lock();
    auto s = db_.prepare("SELECT user FROM tokens WHERE hash = ? AND revoked = 0");
    s.bind(1, hash);
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

// The row is kept and only flagged. The result says whether the hash was known: SQLite counts a
// matched row as changed even if it was already revoked, so a second call also returns true.
bool Store::revokeToken(const std::string& hash) {
    auto guard = lock();
    db_.prepare("UPDATE tokens SET revoked = 1 WHERE hash = ?").bind(1, hash).run();
    return db_.changes() > 0;
}

// Registering an id again replaces its redirect address, so each client has exactly one.
void Store::registerClient(const std::string& id, const std::string& redirectUri) {
    auto guard = lock();
    db_.prepare("INSERT OR REPLACE INTO clients(id, redirect_uri) VALUES(?, ?)").bind(1, id).bind(2, redirectUri).run();
}

std::optional<std::string> Store::clientRedirect(const std::string& id) {
    auto guard = lock();
    auto s = db_.prepare("SELECT redirect_uri FROM clients WHERE id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

bool Store::hasConsent(std::int64_t user, const std::string& clientId) {
    auto guard = lock();
    auto s = db_.prepare("SELECT 1 FROM consents WHERE user = ? AND client_id = ?");
    s.bind(1, user).bind(2, clientId);
    return s.step();
}

// Consent is stored per user and client, and giving it again changes nothing.
void Store::addConsent(std::int64_t user, const std::string& clientId) {
    auto guard = lock();
    db_.prepare("INSERT OR IGNORE INTO consents(user, client_id) VALUES(?, ?)").bind(1, user).bind(2, clientId).run();
}

}  // namespace halvane::photoservice
