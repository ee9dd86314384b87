/*
 * Keeps one numbered sequence of posts, replies, boosts and text-only notes in m_entries, where
 * ord stands for the order of arrival rather than of creation. The constructor creates the tables,
 * lets build() lay out the sequence once from the existing media, comments and follows, has load()
 * restore the record kept under m_overlay, and calls sync() to add rows that came later. New
 * entries go through append(), which gives them the next ord. The remaining methods query the
 * tables under the store's lock or, like look() and remoteHost(), answer from the maps that load()
 * filled.
 */
#include "photoservice/mastodon/Timeline.h"

#include "photoservice/HttpUtil.h"
#include "runtime/net/BoundedJson.h"

#include <algorithm>
#include <set>

namespace halvane::photoservice::mastodon {

using nlohmann::json;

namespace {
// Runs at each construction, hence IF NOT EXISTS throughout. The meaning of ref depends on kind: a
// media seq for a post, a comment id for a reply, the ord of the boosted entry for a boost, and 0
// for a note made by build(). An in_reply_to of 0 means no parent, which works because ords start
// at 1.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS m_entries(ord INTEGER PRIMARY KEY, kind INTEGER NOT NULL, ref INTEGER NOT NULL,
  account INTEGER NOT NULL, created_time INTEGER NOT NULL, in_reply_to INTEGER NOT NULL DEFAULT 0, text TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS m_entries_by_account ON m_entries(account, ord);
CREATE INDEX IF NOT EXISTS m_entries_by_ref ON m_entries(kind, ref);
CREATE INDEX IF NOT EXISTS m_entries_by_parent ON m_entries(in_reply_to, ord);
CREATE TABLE IF NOT EXISTS m_favourites(ord INTEGER NOT NULL, user INTEGER NOT NULL, PRIMARY KEY(ord, user)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS m_apps(client_id TEXT PRIMARY KEY, secret_hash TEXT NOT NULL, name TEXT NOT NULL,
  redirect_uris TEXT NOT NULL, scopes TEXT NOT NULL, website TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS m_token_expiry(hash TEXT PRIMARY KEY, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS m_refresh_tokens(hash TEXT PRIMARY KEY, user INTEGER NOT NULL, client_id TEXT NOT NULL);
)SQL";

// Accounts whose role in the data set is fixed; the quirks go to the others.
const std::set<std::string> kRoleNames = {"demo", "lena.hoffmann", "zoe_muller", "jose.nunez", "kenji_watanabe",
                                          "private.paula", "quiet_quentin", "empty.emma", "silent_sam",
                                          "nameless_nate", "locked.larry", "hidden.hannah"};
const char* const kRemoteHosts[] = {"pixelfed.example", "mastodon.example.org", "photos.example.net"};
const char* const kNoteTexts[] = {
    "Does anyone know a good lab for 35mm film?", "Back tomorrow with new pictures.",
    "Thanks for all the kind words on the last post!", "Quiet day. Reading & tea.",
    "New lens arrives on Friday #photography", "Who's going to the photo walk on Sunday?"};

// The order matters: build() gives the first look to the newest suitable post, the second to the
// next one, and so on. The strings become keys in the fixtures object. With too few suitable
// accounts, the looks at the end get no fixture.
const std::pair<PostLook, const char*> kFixtureLooks[] = {
    {PostLook::MultiMedia, "multi_media"},      {PostLook::SpoilerSensitive, "spoiler"},
    {PostLook::SensitiveOnly, "sensitive"},     {PostLook::UrlNull, "url_null"},
    {PostLook::MetaMissing, "meta_missing"},    {PostLook::AudioOnly, "audio_only"},
    {PostLook::AudioAndUnknown, "audio_and_unknown"}, {PostLook::RichText, "rich_text"},
    {PostLook::Gifv, "gifv"}};

// An entry while build() is still collecting. References between entries are indexes into the
// pending vector, because ords are unknown until everything has been sorted by arrival.
struct Pending {
    // Sort key in seconds; a double, so that a reply can be placed half a second after its parent.
    double arrival = 0;
    EntryKind kind = EntryKind::Post;
    std::int64_t ref = 0;        // Boost: index of the boosted pending entry; Reply: the comment id
    std::int64_t account = 0;
    std::int64_t createdTime = 0;
    std::int64_t parent = -1;    // Reply: index of the pending entry it answers
    std::string text;
    std::int64_t ord = 0;
};
}  // namespace

// Reads by position, so kEntryColumns has to list ord, kind, ref, account, created_time,
// in_reply_to and text in this order.
Entry Timeline::readEntry(Statement& s) {
    Entry e;
    e.ord = s.integer(0);
    e.kind = static_cast<EntryKind>(s.integer(1));
    e.ref = s.integer(2);
    e.account = s.integer(3);
    e.createdTime = s.integer(4);
    e.inReplyTo = s.integer(5);
    e.text = s.text(6);
    return e;
}

// The order of the steps counts: build() and load() need salt_, load() needs the record that
// build() wrote, and sync() needs the existing entries to know where to go on. sync() and append()
// lock the store again while this guard is held, so the lock must allow nesting within a thread.
Timeline::Timeline(ServiceContext& context) : context_(context) {
    auto& store = *context_.store;
    auto guard = store.lock();
    store.database().execute(kSchema);
    // Derived from the stored seed, so the salt is the same after a restart as long as the seed
    // is. Without a seed, "1" is used; text that is no number makes stoull throw.
    salt_ = mix64(std::stoull(store.meta("seed").value_or("1")) + 0x5EED);
    // The presence of m_overlay marks a finished build; removing the record alone would make
    // build() insert ords that already exist.
    if (!store.meta("m_overlay")) build();
    load();
    sync();
}

void Timeline::load() {
    auto overlay = runtime::parseBoundedJson(context_.store->meta("m_overlay").value_or("{}"));
    if (!overlay.is_object()) throw std::runtime_error("the timeline's record is no JSON object");
    // This is the number of entries build() made, not the current number of rows: append() leaves
    // the record untouched.
    statusIds_ = std::make_unique<StatusIds>(overlay.value("entries", std::int64_t(0)), salt_);
    fixtures_ = overlay.value("fixtures", json::object());
    blocker_ = overlay.value("blocker", std::int64_t(0));
    // Held in a named variable because items() refers to the object it is called on; looping over
    // the items of a temporary would leave a dangling reference.
    auto remote = overlay.value("remote", json::object());
    for (const auto& [user, host] : remote.items()) remote_[parseId(user).value_or(0)] = host.get<std::string>();
    auto looks = overlay.value("looks", json::object());
    // Looks are stored as the enum's integer values, so renumbering PostLook would change the
    // meaning of records already written.
    for (const auto& [seq, look] : looks.items()) looks_[parseId(seq).value_or(0)] = static_cast<PostLook>(look.get<int>());
}

// Gathers posts, boosts, notes and replies in pending, sorts them by arrival, numbers them, and
// then writes the rows and the overlay record. The caller must hold the store's lock, as none is
// taken here.
void Timeline::build() {
    auto& store = *context_.store;
    auto& db = store.database();
    Transaction transaction(db);
    const auto now = context_.now();
    const auto demo = context_.demoUserId;
    // A repeatable sequence that starts at the salt. Each draw moves it on, so adding, removing or
    // reordering a call to random() changes the outcome of the later ones.
    auto random = [state = salt_]() mutable { return mix64(state++); };

    std::map<std::int64_t, UserRow> users;
    for (auto& user : store.allUsers()) users[user.id] = user;
    std::vector<std::int64_t> followedByAge;  // oldest follow first
    {
        auto s = db.prepare("SELECT followee FROM follows WHERE follower = ? AND status = 'follows' ORDER BY seq");
        s.bind(1, demo);
        while (s.step()) followedByAge.push_back(s.integer(0));
    }
    std::set<std::int64_t> followed(followedByAge.begin(), followedByAge.end());
    auto isOrdinary = [&](std::int64_t id) { return !kRoleNames.contains(users[id].username) && !users[id].isPrivate; };

    // Remote accounts: two the demo user follows already, and every fifth of the others.
    json remote = json::object();
    // 0 stands for "no such account" here, as it does for blocker and localStranger below.
    std::int64_t remoteFollowed = 0, remoteNotFollowed = 0;
    int picked = 0;
    for (auto id : followedByAge)
        if (isOrdinary(id) && picked < 2) {
            remote[std::to_string(id)] = kRemoteHosts[picked % 3];
            // The test is true for the first pick alone, so remoteFollowed is the account followed
            // longest among the ordinary ones, on kRemoteHosts[0]; the second pick gets
            // kRemoteHosts[1].
            if (!picked++) remoteFollowed = id;
        }
    // Sorted by id, since users is an ordered map; the choices below by position depend on that.
    std::vector<std::int64_t> strangers;
    for (const auto& [id, user] : users)
        if (id != demo && !followed.contains(id) && isOrdinary(id)) strangers.push_back(id);
    for (std::size_t i = 0; i < strangers.size(); i += 5) {
        // Index 0 gets host 1, index 5 host 2, index 10 host 0, and so on round the three hosts.
        remote[std::to_string(strangers[i])] = kRemoteHosts[(i / 5 + 1) % 3];
        if (!remoteNotFollowed) remoteNotFollowed = strangers[i];
    }
    // Positions 1 and 2 are no multiples of 5, so the blocker and the local stranger don't get a
    // remote host.
    std::int64_t blocker = strangers.size() > 1 ? strangers[1] : 0;
    std::int64_t localStranger = strangers.size() > 2 ? strangers[2] : 0;

    std::vector<Pending> pending;
    std::map<std::int64_t, std::size_t> postIndex;  // media seq → pending index
    std::vector<PostMedia> posts;
    {
        auto s = db.prepare("SELECT seq, owner, created_time, is_video, deleted FROM media ORDER BY seq");
        while (s.step()) posts.push_back({s.integer(0), s.integer(1), s.integer(2), s.integer(3) != 0, {}, s.integer(4) != 0});
    }
    auto isPublic = [&](std::int64_t id) { return !users[id].isPrivate; };
    // Posts go into pending first and in the same order, so posts[i] and pending[i] describe the
    // same post. The code below relies on this; other kinds may only be added behind them.
    for (const auto& post : posts) {
        Pending p;
        p.arrival = static_cast<double>(post.createdTime);
        p.ref = post.seq;
        p.account = post.owner;
        p.createdTime = post.createdTime;
        // One post in fifty reached the service late, from a server that was down.
        if (random() % 50 == 0) {
            // Between three hours and just over three days after creation: a post made at
            // 1,000,000 arrives from 1,010,800 to 1,269,999. If that is not more than a minute in
            // the past, the post keeps its creation time as arrival.
            auto arrival = post.createdTime + 3 * 3600 + std::int64_t(random() % (3 * 86400));
            if (arrival < now - 60) p.arrival = static_cast<double>(arrival);
        }
        postIndex[post.seq] = pending.size();
        pending.push_back(p);
    }

    // The newest posts of distinct ordinary followed accounts show the looks, newest first.
    json fixtures = json::object();
    json looks = json::object();
    // Holds indexes of posts alone, as nothing else has been added to pending yet. That is why
    // pickPost can use them on posts as well.
    std::vector<std::size_t> byArrival;
    for (std::size_t i = 0; i < pending.size(); ++i) byArrival.push_back(i);
    std::sort(byArrival.begin(), byArrival.end(), [&](auto a, auto b) { return pending[a].arrival > pending[b].arrival; });
    std::set<std::int64_t> usedAccounts, usedPosts;
    std::size_t nextLook = 0;
    for (auto i : byArrival) {
        if (nextLook == std::size(kFixtureLooks)) break;
        const auto& p = pending[i];
        const auto& post = posts[i];
        if (post.deleted || post.isVideo || !followed.contains(p.account) || !isOrdinary(p.account) ||
            remote.contains(std::to_string(p.account)) || usedAccounts.contains(p.account))
            continue;
        // Marking the account gives the next look to somebody else; marking the post keeps
        // pickPost from using it for another fixture.
        usedAccounts.insert(p.account);
        usedPosts.insert(p.ref);
        looks[std::to_string(p.ref)] = static_cast<int>(kFixtureLooks[nextLook].first);
        fixtures[kFixtureLooks[nextLook].second] = {{"seq", p.ref}};
        ++nextLook;
    }
    // Returns the pending index of the newest post that is not deleted, not yet used and accepted
    // by the caller, and reserves it; -1 if there is none.
    auto pickPost = [&](auto accept) -> std::int64_t {
        for (auto i : byArrival)
            if (!posts[i].deleted && !usedPosts.contains(posts[i].seq) && accept(pending[i])) {
                usedPosts.insert(posts[i].seq);
                return static_cast<std::int64_t>(i);
            }
        return -1;
    };
    // A post two days old by a followed account, delivered a few seconds before the newest entries.
    auto late = pickPost([&](const Pending& p) {
        return followed.contains(p.account) && isOrdinary(p.account) && p.createdTime < now - 2 * 86400;
    });
    if (late >= 0) {
        // Moves the arrival but not createdTime, so the entry sorts near the top with an old date.
        // It has to happen before boosts and replies are made, because their arrivals are computed
        // from this one.
        pending[late].arrival = static_cast<double>(now - 30);
        fixtures["late_post"] = {{"seq", pending[late].ref}};
    }

    // Boosts by followed accounts of public posts of others.
    std::vector<std::int64_t> boosters;
    for (auto id : followedByAge)
        if (isOrdinary(id)) boosters.push_back(id);
    auto addBoost = [&](std::size_t target, std::int64_t booster, double at) {
        Pending b;
        b.kind = EntryKind::Boost;
        b.ref = static_cast<std::int64_t>(target);
        b.account = booster;
        // A boost must sort after what it boosts: with a target arriving at 1000 and a wanted time
        // of 900, it arrives at 1001.
        b.arrival = std::max(at, pending[target].arrival + 1);
        b.createdTime = static_cast<std::int64_t>(b.arrival);
        pending.push_back(b);
        return pending.size() - 1;
    };
    if (!boosters.empty()) {
        for (std::size_t i = 0, count = posts.size(); i < count; ++i) {
            // addBoost() appends to pending and may move its elements, so p must not be used after
            // that call.
            const auto& p = pending[i];
            // The draw comes last, so deleted and private posts use up no random number.
            if (posts[i].deleted || !isPublic(p.account) || random() % 30 != 0) continue;
            auto booster = boosters[random() % boosters.size()];
            if (booster == p.account) continue;
            auto at = p.arrival + 3600 + static_cast<double>(random() % (2 * 86400));
            if (at < static_cast<double>(now - 60)) addBoost(i, booster, at);
        }
        // Prefers the local stranger and falls back on the remote account that isn't followed.
        // Neither is followed by the demo user, so the boost brings in a post from outside the
        // followed accounts.
        auto stranger = pickPost([&](const Pending& p) { return p.account == (localStranger ? localStranger : remoteNotFollowed); });
        if (stranger >= 0) {
            auto at = addBoost(static_cast<std::size_t>(stranger), boosters[0], static_cast<double>(now - 300));
            fixtures["boost"] = {{"pending", at}};
        }
        auto friendly = pickPost([&](const Pending& p) {
            // Leaving out the last booster's own posts keeps that account from boosting itself.
            return followed.contains(p.account) && isPublic(p.account) && p.account != boosters.back();
        });
        if (friendly >= 0) {
            auto at = addBoost(static_cast<std::size_t>(friendly), boosters.back(), static_cast<double>(now - 400));
            fixtures["boost_of_followed"] = {{"pending", at}};
        }
    }

    // Posts without media, now and then, and one among the newest.
    for (std::size_t i = 0; i < posts.size() / 40 && !boosters.empty(); ++i) {
        Pending n;
        n.kind = EntryKind::Note;
        n.account = boosters[random() % boosters.size()];
        n.createdTime = now - 120 - std::int64_t(random() % (50 * 86400));
        n.arrival = static_cast<double>(n.createdTime);
        n.text = kNoteTexts[random() % std::size(kNoteTexts)];
        pending.push_back(n);
    }
    if (!boosters.empty()) {
        Pending n;
        n.kind = EntryKind::Note;
        n.account = boosters[boosters.size() / 2];
        n.createdTime = now - 200;
        n.arrival = static_cast<double>(n.createdTime);
        n.text = "No photo today, only words & a link: https://photos.example.org/journal/2026/why-i-still-shoot-film";
        // Recorded before the push, when size() is the index the note is about to get.
        fixtures["text_only"] = {{"pending", pending.size()}};
        pending.push_back(n);
    }

    // Comments become replies; one in four answers the comment before it.
    {
        // Reading comments by id means that the previous reply is already in pending when a later
        // one refers to it.
        std::map<std::int64_t, std::size_t> lastReply;  // media seq → pending index of its latest reply
        auto s = db.prepare("SELECT id, media, user, created_time FROM comments ORDER BY id");
        while (s.step()) {
            auto post = postIndex.find(s.integer(1));
            if (post == postIndex.end()) continue;
            Pending r;
            r.kind = EntryKind::Reply;
            r.ref = s.integer(0);
            r.account = s.integer(2);
            r.createdTime = s.integer(3);
            auto previous = lastReply.find(s.integer(1));
            // The first comment on a post answers the post itself, without a draw. Later ones
            // answer the preceding comment if the draw is divisible by 4, otherwise the post.
            r.parent = static_cast<std::int64_t>(previous != lastReply.end() && random() % 4 == 0 ? previous->second : post->second);
            // Keeps a reply behind its parent even if the parent arrived late: a comment made at
            // 990 on a post that arrived at 1000 is placed at 1000.5.
            r.arrival = std::max(static_cast<double>(r.createdTime), pending[r.parent].arrival + 0.5);
            lastReply[s.integer(1)] = pending.size();
            pending.push_back(r);
        }
    }

    std::vector<std::size_t> order(pending.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so entries with equal arrival stay in the order they were collected: posts, boosts,
    // notes, replies.
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return pending[a].arrival < pending[b].arrival; });
    // Numbering is finished before the first insert, since the insert turns pending indexes into
    // ords for boosts and parents.
    for (std::size_t i = 0; i < order.size(); ++i) pending[order[i]].ord = static_cast<std::int64_t>(i) + 1;
    auto insert = [&](const Pending& p) {
        std::int64_t ref = p.kind == EntryKind::Boost ? pending[p.ref].ord : p.ref;
        std::int64_t parent = p.parent >= 0 ? pending[p.parent].ord : 0;
        db.prepare("INSERT INTO m_entries(ord, kind, ref, account, created_time, in_reply_to, text) VALUES(?, ?, ?, ?, ?, ?, ?)")
            .bind(1, p.ord).bind(2, static_cast<int>(p.kind)).bind(3, ref).bind(4, p.account).bind(5, p.createdTime)
            .bind(6, parent).bind(7, p.text).run();
    };
    for (auto i : order) insert(pending[i]);
    // Pending indexes mean nothing once this method returns, so fixtures that hold one are
    // rewritten to the final ord. Fixtures with a seq stay as they are.
    for (auto& [name, value] : fixtures.items())
        if (value.contains("pending")) value = {{"ord", pending[value["pending"].get<std::size_t>()].ord}};

    fixtures["remote_followed"] = {{"user", remoteFollowed}};
    fixtures["remote_not_followed"] = {{"user", remoteNotFollowed}};
    fixtures["blocker"] = {{"user", blocker}};
    json overlay = {{"entries", static_cast<std::int64_t>(pending.size())}, {"fixtures", fixtures},
                    {"remote", remote}, {"blocker", blocker}, {"looks", looks}};
    // Written in the same transaction as the entries, because the constructor takes this record as
    // proof that they are there.
    store.setMeta("m_overlay", overlay.dump());
    transaction.commit();
}

// Appends the media and comments added since the last run. They get the next ords whatever their
// creation time, so existing entries keep their numbers.
void Timeline::sync() {
    auto& db = context_.store->database();
    auto guard = context_.store->lock();
    // Takes the stored kind as a number: the queries here count on Post being 0, Reply 1 and Boost
    // 2. An empty table gives 0, so everything counts as new.
    auto last = [&](int kind) {
        auto s = db.prepare("SELECT COALESCE(MAX(ref), 0) FROM m_entries WHERE kind = ?");
        s.bind(1, kind);
        s.step();
        return s.integer(0);
    };
    std::int64_t lastSeq = last(0), lastComment = last(1);
    // Rows are collected first, so that the SELECT is finished before append() starts to write.
    std::vector<PostMedia> posts;
    {
        auto s = db.prepare("SELECT seq, owner, created_time FROM media WHERE seq > ? ORDER BY seq");
        s.bind(1, lastSeq);
        while (s.step()) posts.push_back({s.integer(0), s.integer(1), s.integer(2), false, {}, false});
    }
    // Posts go before comments, so that a new comment on a new post finds the entry it answers.
    for (const auto& post : posts) append(EntryKind::Post, post.seq, post.owner, post.createdTime);
    std::vector<std::array<std::int64_t, 4>> comments;
    {
        auto s = db.prepare("SELECT id, media, user, created_time FROM comments WHERE id > ? ORDER BY id");
        s.bind(1, lastComment);
        while (s.step()) comments.push_back({s.integer(0), s.integer(1), s.integer(2), s.integer(3)});
    }
    // Here a reply hangs directly on its post; the chance of answering another comment exists in
    // build() alone. A comment whose post has no entry is left out.
    for (const auto& [id, media, user, time] : comments)
        if (auto parent = postEntry(media)) append(EntryKind::Reply, id, user, time, parent->ord);
}

Entry Timeline::append(EntryKind kind, std::int64_t ref, std::int64_t account, std::int64_t createdTime,
                       std::int64_t inReplyTo, const std::string& text) {
    // Held across both lastOrd() and the insert; otherwise two threads could compute the same ord
    // and the second insert would violate the primary key.
    auto guard = context_.store->lock();
    Entry e{lastOrd() + 1, kind, ref, account, createdTime, inReplyTo, text};
    context_.store->database()
        .prepare("INSERT INTO m_entries(ord, kind, ref, account, created_time, in_reply_to, text) VALUES(?, ?, ?, ?, ?, ?, ?)")
        .bind(1, e.ord).bind(2, static_cast<int>(kind)).bind(3, ref).bind(4, account).bind(5, createdTime)
        .bind(6, inReplyTo).bind(7, text).run();
    return e;
}

// Takes no lock itself; append() calls it with the lock held. An empty table gives 0, which makes
// the first ord 1.
std::int64_t Timeline::lastOrd() {
    auto s = context_.store->database().prepare("SELECT COALESCE(MAX(ord), 0) FROM m_entries");
    s.step();
    return s.integer(0);
}

std::optional<Entry> Timeline::entry(std::int64_t ord) {
    auto guard = context_.store->lock();
    auto s = context_.store->database().prepare(std::string("SELECT ") + kEntryColumns + " FROM m_entries WHERE ord = ?");
    s.bind(1, ord);
    if (!s.step()) return std::nullopt;
    return readEntry(s);
}

// Translates a media seq into its entry. The kind has to be checked too, since comment ids and
// boosted ords share the ref column and may have the same number.
std::optional<Entry> Timeline::postEntry(std::int64_t mediaSeq) {
    auto guard = context_.store->lock();
    auto s = context_.store->database().prepare(std::string("SELECT ") + kEntryColumns +
                                                " FROM m_entries WHERE kind = 0 AND ref = ?");
    s.bind(1, mediaSeq);
    if (!s.step()) return std::nullopt;
    return readEntry(s);
}

// Deleted media are returned as well, with the flag set, so callers have to look at it.
std::optional<PostMedia> Timeline::postMedia(std::int64_t seq) {
    auto guard = context_.store->lock();
    auto s = context_.store->database().prepare(
        "SELECT seq, owner, created_time, is_video, caption, deleted FROM media WHERE seq = ?");
    s.bind(1, seq);
    if (!s.step()) return std::nullopt;
    return PostMedia{s.integer(0), s.integer(1), s.integer(2), s.integer(3) != 0, s.optionalText(4), s.integer(5) != 0};
}

// Fetches the words of a reply from the comments table, as build() and sync() store no text for
// replies in m_entries.
std::optional<CommentText> Timeline::comment(std::int64_t id) {
    auto guard = context_.store->lock();
    auto s = context_.store->database().prepare("SELECT user, text FROM comments WHERE id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return CommentText{s.integer(0), s.text(1)};
}

// Direct answers in order of arrival. An answer to one of them has that reply's ord as parent, so
// a whole thread takes a further call per reply.
std::vector<Entry> Timeline::replies(std::int64_t ord) {
    auto guard = context_.store->lock();
    auto s = context_.store->database().prepare(std::string("SELECT ") + kEntryColumns +
                                                " FROM m_entries WHERE in_reply_to = ? AND kind = 1 ORDER BY ord");
    s.bind(1, ord);
    std::vector<Entry> list;
    while (s.step()) list.push_back(readEntry(s));
    return list;
}

namespace {
std::int64_t countOf(Database& db, const char* sql, std::int64_t value) {
    auto s = db.prepare(sql);
    s.bind(1, value);
    return s.step() ? s.integer(0) : 0;
}
}  // namespace

std::int64_t Timeline::replyCount(std::int64_t ord) {
    auto guard = context_.store->lock();
    return countOf(context_.store->database(), "SELECT COUNT(*) FROM m_entries WHERE in_reply_to = ? AND kind = 1", ord);
}

// Takes the ord of the boosted entry, not its media seq, because build() stores the target's ord
// in ref.
std::int64_t Timeline::boostCount(std::int64_t ord) {
    auto guard = context_.store->lock();
    return countOf(context_.store->database(), "SELECT COUNT(*) FROM m_entries WHERE kind = 2 AND ref = ?", ord);
}

std::int64_t Timeline::entryCount(std::int64_t account) {
    auto guard = context_.store->lock();
    return countOf(context_.store->database(), "SELECT COUNT(*) FROM m_entries WHERE account = ?", account);
}

// Goes by arrival, so the result need not be the account's greatest created_time: if a post from
// 1000 arrives after one from 5000, this returns 1000.
std::optional<std::int64_t> Timeline::lastEntryTime(std::int64_t account) {
    auto guard = context_.store->lock();
    auto s = context_.store->database().prepare(
        "SELECT created_time FROM m_entries WHERE account = ? ORDER BY ord DESC LIMIT 1");
    s.bind(1, account);
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

// Looks fixed by build() come first. For other posts the choice is computed from seq and salt, so
// it needs no storage and stays the same between calls and restarts. Of the 60 remainders, 0 to 22
// select a special look and the other 37 are plain; moving a boundary changes the look of existing
// posts.
PostLook Timeline::look(std::int64_t seq) const {
    if (auto found = looks_.find(seq); found != looks_.end()) return found->second;
    auto bits = mix64(static_cast<std::uint64_t>(seq) ^ salt_ ^ 0x100C);
    switch (bits % 60) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: return PostLook::MultiMedia;
        case 8: case 9: case 10: return PostLook::SpoilerSensitive;
        case 11: case 12: return PostLook::SensitiveOnly;
        case 13: return PostLook::UrlNull;
        case 14: case 15: return PostLook::MetaMissing;
        case 16: return PostLook::AudioOnly;
        case 17: return PostLook::AudioAndUnknown;
        case 18: case 19: case 20: return PostLook::RichText;
        case 21: case 22: return PostLook::Gifv;
        default: return PostLook::Plain;
    }
}

// An empty string means that the account is local.
std::string Timeline::remoteHost(std::int64_t user) const {
    auto found = remote_.find(user);
    return found == remote_.end() ? std::string() : found->second;
}

}  // namespace halvane::photoservice::mastodon
