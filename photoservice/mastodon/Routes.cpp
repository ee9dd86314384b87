// The read and write routes of the Mastodon-compatible API.
#include "photoservice/HttpUtil.h"
#include "photoservice/mastodon/ApiCall.h"
#include "photoservice/mastodon/MastodonApi.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>

namespace halvane::photoservice::mastodon {

using nlohmann::json;

namespace {



// 32 random bytes as 43 URL-safe characters, used for both the client id and its secret.
std::string randomKey() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

// Packs the id and the direction into unpadded base64url. The buffer holds 255 characters and the
// closing zero, enough for 191 bytes of JSON; libsodium aborts the program on more, so the id must
// stay short.
std::string encodeCursor(const std::string& followId, bool next) {
    std::string text = json{{"id", followId}, {"_pointsToNextItems", next}}.dump();
    char out[256];
    sodium_bin2base64(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return out;
}

// Reverses encodeCursor(). Bad base64, text that is not an object and a missing id all give
// nullopt; the parser is told not to throw, and its discarded value fails the object test. The 300
// characters allowed decode to at most 225 bytes, which fit the buffer. A missing direction means
// onward to older rows.
std::optional<std::pair<std::string, bool>> decodeCursor(const std::string& cursor) {
    unsigned char bytes[256];
    std::size_t length = 0;
    if (cursor.size() > 300 || sodium_base642bin(bytes, sizeof bytes, cursor.data(), cursor.size(), nullptr, &length,
                                                 nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return std::nullopt;
    auto value = json::parse(std::string(reinterpret_cast<char*>(bytes), length), nullptr, false);
    if (!value.is_object() || !value.contains("id") || !value["id"].is_string()) return std::nullopt;
    return std::make_pair(value["id"].get<std::string>(), value.value("_pointsToNextItems", true));
}
}  // namespace

// Includes the viewer, so the home feed shows their own posts too. Requests that are still pending
// do not count as follows.
std::set<std::int64_t> MastodonApi::followSet(std::int64_t viewer) {
    std::set<std::int64_t> follows{viewer};
    auto s = context_.store->database().prepare("SELECT followee FROM follows WHERE follower = ? AND status = 'follows'");
    s.bind(1, viewer);
    while (s.step()) follows.insert(s.integer(0));
    return follows;
}

// Pages through the accounts a user follows, newest follow first. The ids clients see are made
// from seq and a salt, so each incoming id is turned back into a seq bound and the query works on
// seq alone.
json MastodonApi::following(Call& call, const UserRow& user) {
    auto salt = timeline_->salt();
    int limit = pixelfed_ ? 10 : limitOf(call.param("limit"), 40, 80);
    // Both bounds are exclusive, and these defaults let every positive seq through.
    std::int64_t below = INT64_MAX, above = 0;
    bool ascending = false;
    // Rows above an id: after the last row at or below it.
    auto aboveOf = [salt](const std::string& id) {
        // If the id is that of row 7, the bound is 7 and the page starts at 8. If it falls between
        // rows 6 and 7, first is 7 but the bound is 6, so row 7 is not lost.
        auto first = followFirstAtOrAbove(id, salt);
        return followIdOf(first, salt) == id ? first : first - 1;
    };
    auto* cursorText = pixelfed_ ? call.param("cursor") : nullptr;
    std::optional<std::pair<std::string, bool>> cursor;
    if (cursorText) {
        cursor = decodeCursor(*cursorText);
        if (!cursor || !isIdText(cursor->first)) throw ApiFailure{422, "The cursor is invalid"};
        // Onward means older rows. The bound is exclusive, so the row the cursor names is not
        // repeated.
        if (cursor->second) below = followFirstAtOrAbove(cursor->first, salt);
        else above = aboveOf(cursor->first), ascending = true;
    }
    if (auto* max = call.param("max_id"); max && isIdText(*max)) below = followFirstAtOrAbove(*max, salt);
    if (auto* since = call.param("since_id"); since && isIdText(*since)) above = aboveOf(*since);
    // Read after since_id, so it wins when both are sent. It also turns the order round, which
    // decides which rows the limit keeps.
    if (auto* min = call.param("min_id"); min && isIdText(*min)) above = aboveOf(*min), ascending = true;

    auto& db = context_.store->database();
    // With rows 11 to 15, a lower bound of 10 and a limit of 2, min_id takes 11 and 12, next to
    // the bound, while since_id takes 15 and 14, the newest. The reverse below brings both to
    // newest first.
    auto s = db.prepare(std::string("SELECT seq, followee FROM follows WHERE follower = ? AND status = 'follows' AND seq < ? "
                                    "AND seq > ? ORDER BY seq ") + (ascending ? "ASC" : "DESC") + " LIMIT ?");
    s.bind(1, user.id).bind(2, below).bind(3, above).bind(4, limit);
    std::vector<std::pair<std::int64_t, std::int64_t>> rows;
    while (s.step()) rows.emplace_back(s.integer(0), s.integer(1));
    if (ascending) std::reverse(rows.begin(), rows.end());
    json list = json::array();
    for (const auto& [seq, followee] : rows) list.push_back(call.entities->account(followee));
    if (rows.empty()) return list;
    // Looks past the page's oldest row instead of comparing the page size with the limit, so a
    // full last page does not promise another one.
    auto more = db.prepare("SELECT 1 FROM follows WHERE follower = ? AND status = 'follows' AND seq < ? LIMIT 1");
    more.bind(1, user.id).bind(2, rows.back().first);
    bool hasOlder = more.step();
    auto olderId = followIdOf(rows.back().first, salt), newerId = followIdOf(rows.front().first, salt);
    if (!pixelfed_) {
        setLinks(call, hasOlder ? olderId : std::string(), newerId, "max_id", "since_id");
        return list;
    }
    // Pixelfed labels the first page's way on as "prev", and its last page leads to itself.
    auto link = [&](const std::string& value, const char* rel) {
        return "<" + pageUrl(call, {"cursor", value}) + ">; rel=\"" + rel + "\"";
    };
    if (!cursorText) {
        if (hasOlder) call.links.push_back(link(encodeCursor(olderId, true), "prev"));
    } else {
        // Without older rows the caller's own cursor is repeated, so a client that follows "next"
        // gets the same page again and has to notice that itself.
        call.links.push_back(link(hasOlder ? encodeCursor(olderId, true) : *cursorText, "next"));
        call.links.push_back(link(encodeCursor(newerId, false), "prev"));
    }
    return list;
}

// Builds an SQL condition from the request's flags and leaves paging to entryPage(). The viewer is
// read without a test, so the caller must have signed in.
json MastodonApi::accountStatuses(Call& call, const UserRow& user) {
    auto viewer = *call.viewer;
    if (!context_.store->canView(viewer, user)) {
        if (pixelfed_) throw ApiFailure{403, "", true};
        return json::array();  // only public posts show, and a locked account has none
    }
    // Nothing can be pinned here, so the answer is empty; ignoring the flag would return ordinary
    // posts as pinned ones.
    if (truthy(call.param("pinned"))) return json::array();
    std::string filter = "e.account = ?";
    // Kinds are stored as numbers: 1 is a reply, 2 a boost, and 0 a post with media. The flags add
    // up, since each appends its own AND.
    if (truthy(call.param("exclude_replies"))) filter += " AND e.kind <> 1";
    if (truthy(call.param("exclude_reblogs"))) filter += " AND e.kind <> 2";
    if (truthy(call.param("only_media"))) filter += " AND e.kind = 0";
    return entryPage(call, filter, {user.id}, paging(call, 20, 40), 0, true);
}

// Imitates a server that keeps a prepared feed per user. feeds_ remembers the follows the feed was
// built from; a change starts a rebuild, and until it ends the reader gets the old feed or, on
// Pixelfed, nothing. No background work runs: each read compares the clock and moves the state on.
json MastodonApi::homeTimeline(Call& call) {
    auto viewer = *call.viewer;
    auto follows = followSet(viewer);
    const auto& options = context_.options.mastodon;
    std::set<std::int64_t> snapshot;
    bool partial = false;
    {
        std::lock_guard guard(mutex_);
        auto now = std::chrono::steady_clock::now();
        auto& feed = feeds_[viewer];
        // The first read takes the current follows as built, or starts a rebuild at once when the
        // options ask for a cold feed.
        if (!feed.known) {
            feed.known = true;
            feed.follows = follows;
            if (options.coldHomeFeed) feed.rebuilding = true, feed.rebuildStarted = now;
        } else if (feed.follows != follows && !feed.rebuilding) {
            // A change during a rebuild does not restart the clock; the rebuild ends with the
            // follows as they are at that later read.
            feed.rebuilding = true;
            feed.rebuildStarted = now;
        }
        // With a rebuild time of 0 this holds in the same call that started the rebuild, so the
        // partial state is not seen.
        if (feed.rebuilding && now - feed.rebuildStarted >= std::chrono::milliseconds(options.homeFeedRebuildMs)) {
            feed.follows = follows;
            feed.rebuilding = false;
        }
        // The forced period marks the answer partial for each viewer but leaves their snapshots
        // untouched.
        partial = feed.rebuilding || now < forcedRebuildUntil_;
        snapshot = feed.follows;
    }
    // Status 206 tells the client that the feed is still being rebuilt. Mastodon goes on and
    // serves the entries of the old snapshot.
    if (partial) call.status = 206;
    if (partial && pixelfed_) return json::array();  // a cold cache holds nothing yet

    json accounts = json::array();
    for (auto id : snapshot) accounts.push_back(id);
    // The ids travel as one JSON text that json_each() unpacks, so the SQL and its number of
    // parameters stay the same however many accounts are followed.
    auto set = accounts.dump();
    bool reblogs = !pixelfed_ || truthy(call.param("include_reblogs"));
    std::string in = " IN (SELECT value FROM json_each(?))";
    // Replies appear only when both the writer and the author of the answered entry are in the
    // set. The set's placeholder occurs three times here, which is why binds repeats it three
    // times; the two must change together.
    std::string filter = "(e.account" + in + " AND (e.kind IN (0, 3)" + (reblogs ? " OR e.kind = 2" : "") +
                         ")) OR (e.kind = 1 AND e.account" + in + " AND (SELECT p.account FROM m_entries p WHERE p.ord = e.in_reply_to)" + in + ")";
    std::vector<SqlValue> binds{set, set, set};
    // The feed keeps only its newest entries.
    std::int64_t floorOrd = 0;
    {
        auto s = context_.store->database().prepare("SELECT e.ord FROM m_entries e WHERE (" + filter +
                                                    ") ORDER BY e.ord DESC LIMIT 1 OFFSET ?");
        // Finds the oldest entry that still belongs to the feed: a cap of 400 skips 399 and reads
        // the 400th newest. With fewer entries there is no row and the floor stays 0. The max
        // keeps the offset from going negative.
        s.bind(1, set).bind(2, set).bind(3, set).bind(4, std::max(1, options.homeFeedCap) - 1);
        if (s.step()) floorOrd = s.integer(0);
    }
    auto p = paging(call, 20, 40);
    if (pixelfed_ && !call.param("min_id")) p.above = 0;  // Pixelfed has no since_id
    return entryPage(call, filter, binds, p, floorOrd, true);
}

// Tags are looked up in lower case. Only media posts of accounts that are not private are listed,
// whoever the viewer follows.
json MastodonApi::tagTimeline(Call& call, const std::string& name) {
    auto tag = lowerAscii(name);
    std::string filter = "e.kind = 0 AND e.ref IN (SELECT seq FROM media_tags WHERE tag = ?) AND "
                         "e.account IN (SELECT id FROM users WHERE is_private = 0)";
    return entryPage(call, filter, {tag}, paging(call, 20, 40), 0, !pixelfed_);
}

json MastodonApi::tag(Call& call, const std::string& name) {
    auto tag = lowerAscii(name);
    auto& store = *context_.store;
    // A tag without media is an empty list on Pixelfed and an error on Mastodon.
    if (store.tagCount(tag) == 0) {
        if (pixelfed_) return json::array();
        throw ApiFailure{404, "Record not found"};
    }
    json history = json::array();
    // Whole division cuts the time to midnight UTC: 1000000 becomes 11 * 86400 = 950400.
    auto today = context_.now() / 86400 * 86400;
    // Seven days, today first. Each runs from its start up to but not including the next midnight,
    // so a post made at midnight counts once.
    for (int day = 0; day < 7; ++day) {
        auto start = today - std::int64_t(day) * 86400;
        auto s = store.database().prepare("SELECT COUNT(*), COUNT(DISTINCT m.owner) FROM media_tags t JOIN media m ON "
                                          "m.seq = t.seq WHERE t.tag = ? AND m.created_time >= ? AND m.created_time < ?");
        s.bind(1, tag).bind(2, start).bind(3, start + 86400);
        // A COUNT without grouping gives a row even when nothing matches, so days without posts
        // read as "0".
        s.step();
        history.push_back({{"day", std::to_string(start)}, {"uses", std::to_string(s.integer(0))},
                           {"accounts", std::to_string(s.integer(1))}});
    }
    (void)call;
    return {{"name", tag}, {"url", context_.baseUrl + "/tags/" + percentEncode(tag)}, {"history", history},
            {"following", false}};
}

// Unknown ids are left out, so the answer can be shorter than the request and positions need not
// line up.
json MastodonApi::relationships(Call& call) {
    json list = json::array();
    for (const auto& id : call.params("id"))
        if (auto user = accounts_.userOf(id)) list.push_back(call.entities->relationship(*call.viewer, *user));
    if (!pixelfed_) return list;
    json keyed = json::object();
    // Pixelfed answers with an object keyed "0", "1" and so on instead of an array; no matches
    // give an empty object.
    for (std::size_t i = 0; i < list.size(); ++i) keyed[std::to_string(i)] = list[i];
    return keyed;
}

json MastodonApi::changeFollow(Call& call, const UserRow& user, bool follow) {
    auto viewer = *call.viewer;
    auto& store = *context_.store;
    if (user.id == viewer) throw ApiFailure{403, "This action is not allowed"};
    {
        // The feed was built from the follows before this change, even if it was not read yet.
        std::lock_guard guard(mutex_);
        auto& feed = feeds_[viewer];
        // Must run before the relationship changes. Recording the old follows lets the next
        // homeTimeline() see a difference and start a rebuild; otherwise it could take the new
        // follows as already built.
        if (!feed.known) feed.known = true, feed.follows = followSet(viewer);
    }
    if (follow) {
        if (user.id == timeline_->blocker()) throw ApiFailure{403, "This action is not allowed"};
        // Locked accounts decide; remote ones wait for their server, which never answers here.
        if (store.outgoingStatus(viewer, user.id) != kFollows)
            store.setRelationship(viewer, user.id,
                                  user.isPrivate || !timeline_->remoteHost(user.id).empty() ? kRequested : kFollows);
    } else {
        // Ends a follow and withdraws a pending request alike.
        store.setRelationship(viewer, user.id, kNone);
    }
    return call.entities->relationship(viewer, user.id);
}

// Finds accounts by name; statuses and hashtags stay empty but present, so clients find the shape
// they expect. Lower ranks come first: 0 an exact name, 1 the start of a name, 2 the start of a
// word in the full name.
json MastodonApi::search(Call& call) {
    json result = {{"accounts", json::array()}, {"statuses", json::array()}, {"hashtags", json::array()}};
    auto* q = call.param("q");
    auto* type = call.param("type");
    if (!q || (type && *type != "accounts")) return result;
    auto needle = lowerAscii(*q);
    if (!needle.empty() && needle[0] == '@') needle.erase(0, 1);
    if (needle.empty()) return result;
    std::string host;
    // The host is copied before resize() cuts it off: "@ann@host" ends as needle "ann" and host
    // "host". With nothing after the second @, the search goes on as if no host was given.
    if (auto at = needle.find('@'); at != std::string::npos) host = needle.substr(at + 1), needle.resize(at);
    int limit = limitOf(call.param("limit"), 20, 40);
    int offset = limitOf(call.param("offset"), 0, 10000);
    std::vector<std::pair<int, UserRow>> hits;
    for (auto& user : context_.store->allUsers()) {
        auto name = lowerAscii(user.username);
        int rank = -1;
        // A search with a host asks for one account, so name and host must both match exactly.
        if (!host.empty()) {
            if (name == needle && lowerAscii(timeline_->remoteHost(user.id)) == host) rank = 0;
        } else if (name == needle) {
            rank = 0;
        } else if (name.rfind(needle, 0) == 0) {
            rank = 1;
        } else if (!pixelfed_) {
            // The added spaces tie the match to the start of a word: "mar" finds "Ann Marsh" but
            // not "Lamar".
            auto full = " " + lowerAscii(user.fullName);
            if (full.find(" " + needle) != std::string::npos) rank = 2;
        }
        // Moves the row out of the list, so user must not be read after this.
        if (rank >= 0) hits.emplace_back(rank, std::move(user));
    }
    // Stable, so accounts of equal rank keep the store's order and pages cut by offset fit
    // together.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = static_cast<std::size_t>(offset); i < hits.size() && result["accounts"].size() < static_cast<std::size_t>(limit); ++i)
        result["accounts"].push_back(call.entities->account(hits[i].second));
    return result;
}

// Finds one account by its exact name, with or without a leading @ and a host.
json MastodonApi::lookup(Call& call) {
    auto* acct = call.param("acct");
    if (!acct || acct->empty()) throw ApiFailure{404, "Record not found"};
    auto text = lowerAscii(*acct);
    if (text[0] == '@') text.erase(0, 1);
    std::string host;
    if (auto at = text.find('@'); at != std::string::npos) host = text.substr(at + 1), text.resize(at);
    auto ownHost = context_.baseUrl.substr(context_.baseUrl.find("//") + 2);
    // Our own host means a local account, the same as giving no host.
    if (host == ownHost) host.clear();
    auto user = context_.store->userByName(text);
    // The name alone finds the user, so the host has to agree as well: a remote account is found
    // only with its host, a local one without it or with ours.
    if (!user || lowerAscii(timeline_->remoteHost(user->id)) != host) throw ApiFailure{404, "Record not found"};
    return call.entities->account(*user);
}

// Collects the conversation around an entry: the chain of entries it answers, then the tree of
// replies below it. Entries whose status comes back null for this viewer are left out.
json MastodonApi::context(Call& call, const Entry& start) {
    auto viewer = *call.viewer;
    // A boost has no conversation of its own, so the boosted entry is used, or the boost itself if
    // that entry is gone.
    auto root = start.kind == EntryKind::Boost ? timeline_->entry(start.ref).value_or(start) : start;
    json ancestors = json::array(), descendants = json::array();
    std::vector<Entry> chain;
    // Climbs until an entry is no reply or its parent no longer exists.
    for (auto at = root; at.kind == EntryKind::Reply && at.inReplyTo;) {
        auto parent = timeline_->entry(at.inReplyTo);
        if (!parent) break;
        chain.push_back(*parent);
        at = *parent;
    }
    // The chain was gathered from the nearest parent upwards, so it is read backwards to put the
    // start of the conversation first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (auto status = call.entities->status(*it, viewer); !status.is_null()) ancestors.push_back(status);
    // Depth first, each level oldest first; Pixelfed shows at most 20 direct replies.
    std::vector<std::pair<Entry, int>> stack;
    auto direct = timeline_->replies(root.ord);
    if (pixelfed_ && direct.size() > 20) direct.resize(20);
    // The stack returns the last one pushed, so replies go in backwards. With replies A and B and
    // A1 under A, the order is A, A1, B.
    for (auto it = direct.rbegin(); it != direct.rend(); ++it) stack.emplace_back(*it, 0);
    // The size limit bounds the answer. Replies under a left-out entry are still visited, so they
    // can appear without their parent.
    while (!stack.empty() && descendants.size() < 4096) {
        auto [entry, depth] = stack.back();
        stack.pop_back();
        if (auto status = call.entities->status(entry, viewer); !status.is_null()) descendants.push_back(status);
        auto children = timeline_->replies(entry.ord);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    return {{"ancestors", ancestors}, {"descendants", descendants}};
}

json MastodonApi::favourite(Call& call, const Entry& entry, bool on) {
    auto viewer = *call.viewer;
    // A favourite on a boost belongs to the entry it boosts, so both show the same count.
    auto target = entry.kind == EntryKind::Boost ? timeline_->entry(entry.ref).value_or(entry) : entry;
    auto& store = *context_.store;
    bool was = false;
    if (target.kind == EntryKind::Post) {
        // Read before the change, since the Pixelfed answer below needs to know whether this
        // favourite is a repeat. Posts keep theirs as likes on the media; other kinds use
        // m_favourites, keyed by ord.
        was = store.hasLiked(target.ref, viewer);
        if (on) store.like(target.ref, viewer, context_.now());
        else store.unlike(target.ref, viewer);
    } else {
        auto& db = store.database();
        auto mine = db.prepare("SELECT 1 FROM m_favourites WHERE ord = ? AND user = ?");
        mine.bind(1, target.ord).bind(2, viewer);
        was = mine.step();
        if (on) db.prepare("INSERT OR IGNORE INTO m_favourites(ord, user) VALUES(?, ?)").bind(1, target.ord).bind(2, viewer).run();
        else db.prepare("DELETE FROM m_favourites WHERE ord = ? AND user = ?").bind(1, target.ord).bind(2, viewer).run();
    }
    // Built after the write, so the count in the answer includes the change.
    auto status = call.entities->status(target, viewer);
    // Pixelfed counts a second favourite in its answer, though it stores one.
    if (pixelfed_ && on && was) status["favourites_count"] = status["favourites_count"].get<std::int64_t>() + 1;
    return status;
}

json MastodonApi::instance(Call& call) {
    auto domain = context_.baseUrl.substr(context_.baseUrl.find("//") + 2);
    std::string version = pixelfed_ ? "3.5.3 (compatible; Pixelfed 0.12.4)" : "4.3.2";
    std::string title = pixelfed_ ? "Halvane stand-in (Pixelfed)" : "Halvane stand-in";
    // The first path segment picks the shape: v2 nests its fields, while the older one below is
    // flat.
    if (call.segments[0] == "v2")
        return {{"domain", domain}, {"title", title}, {"version", version},
                {"source_url", pixelfed_ ? "https://github.com/pixelfed/pixelfed" : "https://github.com/mastodon/mastodon"},
                {"description", "A stand-in photo service on loopback."},
                {"usage", {{"users", {{"active_month", 200}}}}},
                {"languages", {"en"}},
                {"configuration", {{"statuses", {{"max_characters", 500}, {"max_media_attachments", 4}}}}},
                {"registrations", {{"enabled", false}, {"approval_required", false}}},
                {"contact", {{"email", ""}, {"account", nullptr}}},
                {"rules", json::array()}};
    return {{"uri", domain}, {"title", title}, {"short_description", "A stand-in photo service on loopback."},
            {"description", ""}, {"email", ""}, {"version", version}, {"languages", {"en"}},
            {"registrations", false}, {"approval_required", false}, {"invites_enabled", false},
            {"stats", {{"user_count", 200}, {"status_count", timeline_->lastOrd()}, {"domain_count", 3}}},
            {"urls", {{"streaming_api", ""}}}};
}

json MastodonApi::registerApp(Call& call) {
    auto* name = call.param("client_name");
    if (!name || name->empty()) throw ApiFailure{422, "Validation failed: Application name can't be blank"};
    std::string written;
    // The parameter may be repeated, as in a JSON list; its values are joined with new lines,
    // which both dialects split on.
    for (const auto& value : call.params("redirect_uris")) written += (written.empty() ? "" : "\n") + value;
    // Pixelfed splits the addresses on new lines only; Mastodon on any white space.
    std::vector<std::string> uris;
    std::string current;
    for (char c : written + "\n") {
        bool separator = c == '\n' || (!pixelfed_ && (c == ' ' || c == '\t' || c == '\r'));
        if (!separator) {
            current.push_back(c);
        } else if (!current.empty()) {
            uris.push_back(current);
            current.clear();
        }
    }
    if (uris.empty()) throw ApiFailure{422, "Validation failed: Redirect URI can't be blank"};
    for (const auto& uri : uris) {
        // Absolute means a letter first and a colon later on, with no fragment.
        // "urn:ietf:wg:oauth:2.0:oob" passes and "/callback" does not.
        auto colon = uri.find(':');
        bool absolute = colon != std::string::npos && colon > 0 && uri.find_first_of(" \t\r#") == std::string::npos &&
                        std::isalpha(static_cast<unsigned char>(uri[0]));
        if (!absolute || uri.size() > 2000) throw ApiFailure{422, "Validation failed: Redirect URI must be an absolute URI."};
    }
    // Pixelfed ignores the requested scopes and registers the full list; on Mastodon an app that
    // names none gets "read".
    std::string scopes = pixelfed_ ? "read write follow push" : (call.param("scopes") ? *call.param("scopes") : "read");
    std::string website = call.param("website") ? *call.param("website") : "";
    // Only the secret's hash is stored, so this answer is the one place where the app can read it.
    auto clientId = randomKey(), secret = randomKey();
    // New lines separate the addresses because redirectUris() splits on them; no address can
    // contain one, as both dialects split there above.
    std::string joined;
    for (const auto& uri : uris) joined += (joined.empty() ? "" : "\n") + uri;
    context_.store->database()
        .prepare("INSERT INTO m_apps(client_id, secret_hash, name, redirect_uris, scopes, website) VALUES(?, ?, ?, ?, ?, ?)")
        .bind(1, clientId).bind(2, hashHex(secret)).bind(3, *name).bind(4, joined).bind(5, scopes).bind(6, website).run();
    json scopeList = json::array();
    for (std::size_t at = 0; at < scopes.size();) {
        auto end = scopes.find(' ', at);
        if (end == std::string::npos) end = scopes.size();
        if (end > at) scopeList.push_back(scopes.substr(at, end - at));
        at = end + 1;
    }
    // The id is a random number from 1 to 90000 and is not stored; the app is known by its
    // client_id from here on.
    return {{"id", std::to_string(1 + randombytes_uniform(90000))}, {"name", *name},
            {"website", website.empty() ? json(nullptr) : json(website)}, {"scopes", scopeList},
            {"redirect_uri", joined}, {"redirect_uris", uris}, {"client_id", clientId}, {"client_secret", secret},
            {"client_secret_expires_at", 0}, {"vapid_key", ""}};
}

}  // namespace halvane::photoservice::mastodon
