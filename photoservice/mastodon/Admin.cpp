// The test controls of the Mastodon-compatible dialects, under /admin/mastodon/.
#include "photoservice/HttpUtil.h"
#include "photoservice/Seeder.h"
#include "photoservice/mastodon/MastodonApi.h"

namespace halvane::photoservice::mastodon {

using nlohmann::json;

// Gathers the named test fixtures and the current settings into one JSON object. Stored fixtures
// hold internal numbers, and this turns them into the status and account ids of this dialect, so a
// test can address them through the public API.
json MastodonApi::state() {
    auto& store = *context_.store;
    auto guard = store.lock();
    // The sync comes before the id lookups, as in the other methods here. addLatePost depends on
    // the same step to find the entry of a photo it has just inserted.
    timeline_->sync();
    const auto& ids = timeline_->statusIds();
    json fixtures = json::object();
    auto describe = [&](const Entry& entry) {
        return json{{"status_id", ids.idOf(entry.ord)}, {"account_id", accounts_.idOf(entry.account)}};
    };
    // A fixture names its target by photo number ("seq"), by entry number ("ord") or by user,
    // tried in that order. When the entry is not found, the name is left out of the result instead
    // of being given as null.
    for (const auto& [name, value] : timeline_->fixtures().items()) {
        if (value.contains("seq")) {
            if (auto entry = timeline_->postEntry(value["seq"].get<std::int64_t>())) fixtures[name] = describe(*entry);
        } else if (value.contains("ord")) {
            if (auto entry = timeline_->entry(value["ord"].get<std::int64_t>())) fixtures[name] = describe(*entry);
        } else if (value.contains("user")) {
            fixtures[name] = {{"account_id", accounts_.idOf(value["user"].get<std::int64_t>())}};
        }
    }
    const auto& seed = context_.seedInfo;
    // The seed keeps user ids as text. One that does not parse is looked up as user 0.
    auto account = [&](const std::string& userId) { return accounts_.idOf(parseId(userId).value_or(0)); };
    fixtures["locked_followed"] = {{"account_id", account(seed.privateFollowedId)}};
    fixtures["locked_not_followed"] = {{"account_id", account(seed.privateNotFollowedId)}};
    fixtures["locked_requested"] = {{"account_id", account(seed.pendingRequestId)}};
    {
        // The newest kind 0 entry of the locked account that is not followed. A missing row leaves
        // "private_post" out.
        auto s = store.database().prepare(std::string("SELECT ") + Timeline::kEntryColumns +
                                          " FROM m_entries WHERE account = ? AND kind = 0 ORDER BY ord DESC LIMIT 1");
        s.bind(1, parseId(seed.privateNotFollowedId).value_or(0));
        if (s.step()) fixtures["private_post"] = describe(Timeline::readEntry(s));
    }
    {
        // The public post with the longest thread.
        auto s = store.database().prepare(
            "SELECT p.ord, p.kind, p.ref, p.account, p.created_time, p.in_reply_to, p.text FROM m_entries p "
            "JOIN users u ON u.id = p.account AND u.is_private = 0 WHERE p.kind = 0 "
            "ORDER BY (SELECT COUNT(*) FROM m_entries r WHERE r.in_reply_to = p.ord) DESC LIMIT 1");
        // Both queries feed readEntry, one through kEntryColumns and one through a list written
        // out with the p prefix for the join. A change to the entry columns has to reach both. The
        // count takes the entries whose in_reply_to is the post itself, and a post with no replies
        // can still win when none has any.
        if (s.step()) fixtures["thread"] = describe(Timeline::readEntry(s));
    }
    // Taken for the rate limit fields while the store lock is still held. Code that needs both
    // locks must take them in this order, or two threads can deadlock.
    std::lock_guard lock(mutex_);
    return {{"dialect", pixelfed_ ? "pixelfed" : "mastodon"},
            {"demo_account_id", accounts_.idOf(context_.demoUserId)},
            {"fixtures", fixtures},
            {"rate_limit", rateLimit_},
            {"rate_window_seconds", rateWindow_},
            {"home_feed_cap", context_.options.mastodon.homeFeedCap},
            {"home_feed_rebuild_ms", context_.options.mastodon.homeFeedRebuildMs}};
}

// Gives an empty string when the photo has no entry. addLatePost calls this with the store lock
// held, so that lock must be one that the same thread can take again.
std::string MastodonApi::statusIdOfMedia(std::int64_t mediaSeq) {
    auto guard = context_.store->lock();
    timeline_->sync();
    auto entry = timeline_->postEntry(mediaSeq);
    return entry ? timeline_->statusIds().idOf(entry->ord) : std::string();
}

std::string MastodonApi::addLatePost(std::int64_t user, std::int64_t ageSeconds, const std::string& caption) {
    auto& store = *context_.store;
    if (!store.user(user)) throw std::invalid_argument("unknown user id: " + std::to_string(user));
    MediaRow row;
    row.owner = user;
    // A negative age counts as 0, so the post is not dated ahead of the clock. An age of 3600
    // dates it one hour back.
    row.createdTime = context_.now() - std::max<std::int64_t>(0, ageSeconds);
    if (!caption.empty()) row.caption = caption;
    row.filter = "Normal";
    row.shortcode = randomHex(6);
    // Insert and id lookup share one lock, so no other holder of it can step in between.
    // insertMedia has to fill in row.seq, which the lookup then reads.
    auto guard = store.lock();
    store.insertMedia(row, caption.empty() ? std::vector<std::string>{} : extractTags(caption));
    return statusIdOfMedia(row.seq);
}

std::string MastodonApi::boost(std::int64_t booster, const std::string& statusId) {
    auto& store = *context_.store;
    if (!store.user(booster)) throw std::invalid_argument("unknown user id: " + std::to_string(booster));
    auto guard = store.lock();
    timeline_->sync();
    auto ord = timeline_->statusIds().ordOf(statusId);
    auto target = ord ? timeline_->entry(*ord) : std::nullopt;
    if (!target) throw std::invalid_argument("unknown status id: " + statusId);
    // Boosting a boost goes to the entry behind it, so that chains do not build up.
    // Entities::status unwraps one level and renders what it finds there as an ordinary status.
    if (target->kind == EntryKind::Boost) target = timeline_->entry(target->ref);
    auto entry = timeline_->append(EntryKind::Boost, target->ord, booster, context_.now());
    return timeline_->statusIds().idOf(entry.ord);
}

// The result is null both for an unknown id and for a status that the viewer may not see. The
// Entities object lives for one call, so its caches do not carry over to the next.
json MastodonApi::statusJson(const std::string& statusId, std::int64_t viewer) {
    auto guard = context_.store->lock();
    timeline_->sync();
    auto ord = timeline_->statusIds().ordOf(statusId);
    auto entry = ord ? timeline_->entry(*ord) : std::nullopt;
    if (!entry) return nullptr;
    Entities entities(context_, *timeline_, accounts_, pixelfed_);
    return entities.status(*entry, viewer);
}

// Each control matches on path and method together, so a GET on a POST control ends in the 404 at
// the bottom.
void MastodonApi::admin(const httplib::Request& request, httplib::Response& response) {
    auto query = parseQuery(queryOf(request));
    auto form = isFormBody(request) ? parseQuery(request.body) : QueryPairs{};
    // A form field wins over a query parameter of the same name. A missing key reads as an empty
    // string, so callers cannot tell it from an empty value.
    auto get = [&](std::string_view key) {
        if (auto* value = findValue(form, key)) return *value;
        if (auto* value = findValue(query, key)) return *value;
        return std::string();
    };
    // A user named by the photo service's id or by the account id of this dialect; the demo user by default.
    auto userOf = [&]() -> std::int64_t {
        // account_id wins when both ids are sent. The exceptions thrown here end in the 400 answer
        // below.
        if (auto id = get("account_id"); !id.empty()) {
            auto user = accounts_.userOf(id);
            if (!user) throw std::invalid_argument("unknown account id: " + id);
            return *user;
        }
        if (auto id = get("user_id"); !id.empty()) {
            auto user = parseId(id);
            if (!user) throw std::invalid_argument("user_id must be a number");
            return *user;
        }
        return context_.demoUserId;
    };
    const auto& path = request.path;
    bool post = request.method == "POST";
    try {
        if (path == "/admin/mastodon/state" && request.method == "GET") return sendJson(response, 200, state());
        if (path == "/admin/mastodon/rate-limit" && post) {
            auto limit = parseId(get("limit")), window = parseId(get("window_seconds"));
            if (!limit) return sendJson(response, 400, {{"error", "limit must be a whole number"}});
            setRateLimit(static_cast<int>(*limit), static_cast<int>(window.value_or(300)));
            return sendJson(response, 200, {{"limit", *limit}, {"window_seconds", window.value_or(300)}});
        }
        if (path == "/admin/mastodon/feed/rebuild" && post) {
            auto ms = parseId(get("ms")).value_or(context_.options.mastodon.homeFeedRebuildMs);
            rebuildHomeFeed(std::chrono::milliseconds(ms));
            return sendJson(response, 200, {{"rebuilding_ms", ms}});
        }
        if (path == "/admin/mastodon/late-post" && post) {
            // Without a readable age the post is dated 2 * 86400 = 172800 seconds back, which is
            // two days.
            auto age = parseId(get("age_seconds")).value_or(2 * 86400);
            auto id = addLatePost(userOf(), age, get("caption"));
            // The status is rendered as the demo user sees it, so it can be null beside a valid
            // id, for example when the author is locked to that user.
            return sendJson(response, 200, {{"id", id}, {"status", statusJson(id, context_.demoUserId)}});
        }
        if (path == "/admin/mastodon/boost" && post) {
            auto id = boost(userOf(), get("status_id"));
            return sendJson(response, 200, {{"id", id}, {"status", statusJson(id, context_.demoUserId)}});
        }
    } catch (const std::exception& error) {
        // Bad ids thrown by the helpers arrive here with their message. Every other standard
        // exception from a control gets the same 400.
        return sendJson(response, 400, {{"error", error.what()}});
    }
    sendJson(response, 404, {{"error", "no such test control"}});
}

}  // namespace halvane::photoservice::mastodon
