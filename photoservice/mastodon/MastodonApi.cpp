/*
 * Answers the client API's requests. handle sends media and sign-in paths to their own handlers
 * and turns each remaining request into a Call, which passes the rate budget, then runs through
 * route under the store's lock and in one transaction. Route handlers return JSON, leave paging
 * links in the Call and report failures by throwing ApiFailure, which handle turns into the error
 * answer. They count on handle having set call.entities and on requireViewer having set
 * call.viewer. The rate buckets have their own lock, mutex_, released before the store's is taken.
 */
#include "photoservice/mastodon/MastodonApi.h"

#include "photoservice/HttpUtil.h"
#include "photoservice/mastodon/ApiCall.h"
#include "runtime/net/BoundedJson.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <variant>

namespace halvane::photoservice::mastodon {

using nlohmann::json;

namespace {
// Empty segments are dropped, so doubled and trailing slashes make no difference:
// "/api/v1//statuses/" gives api, v1, statuses.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start < path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) segments.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return segments;
}




// The index is advanced for the caller, who goes on to bind the parameters that follow the
// filter's own.
void bindAll(Statement& s, const std::vector<SqlValue>& binds, int& index) {
    for (const auto& bind : binds) {
        if (std::holds_alternative<std::int64_t>(bind)) s.bind(index++, std::get<std::int64_t>(bind));
        else s.bind(index++, std::get<std::string>(bind));
    }
}

ApiFailure notFound() { return {404, "Record not found"}; }

}  // namespace

MastodonApi::MastodonApi(ServiceContext& context, MediaHost& media, bool pixelfed)
    : context_(context), mediaHost_(media), pixelfed_(pixelfed), rateLimit_(context.options.mastodon.rateLimit),
      rateWindow_(context.options.mastodon.rateWindowSeconds) {
    // The timeline comes first because its salt feeds the account ids. Those cover the users the
    // store holds at this moment.
    timeline_ = std::make_unique<Timeline>(context_);
    std::vector<std::int64_t> users;
    for (const auto& user : context_.store->allUsers()) users.push_back(user.id);
    accounts_.build(users, timeline_->salt());
}

MastodonApi::~MastodonApi() = default;

bool MastodonApi::handles(const std::string& path) const {
    // A match counts only at the start of the path, and the closing slash is part of it: "/api"
    // alone isn't handled.
    for (const char* prefix : {"/api/", "/oauth/", "/auth/", "/system/"})
        if (path.rfind(prefix, 0) == 0) return true;
    return path == "/login";
}

void MastodonApi::handle(const httplib::Request& request, httplib::Response& response) {
    const auto& path = request.path;
    if (path.rfind("/system/", 0) == 0) return media(request, response);
    if (path.rfind("/api/", 0) != 0) return oauth(request, response);

    // Pixelfed answers JSON only to clients that ask for it; others are sent to its sign-in page.
    if (pixelfed_ && request.get_header_value("Accept").find("application/json") == std::string::npos) {
        response.status = 302;
        response.set_header("Location", context_.baseUrl + "/login");
        response.set_content("<!DOCTYPE html><html><head><meta http-equiv=\"refresh\" content=\"0;url=/login\"></head>"
                             "<body>Redirecting to <a href=\"/login\">/login</a></body></html>",
                             "text/html; charset=UTF-8");
        return;
    }
    // The viewer starts unset and entities null; requireViewer and the locked block below fill
    // them in.
    Call call{request, response, parseQuery(queryOf(request)), {}, {}, {}, std::nullopt, nullptr, {}, 200};
    if (isFormBody(request)) {
        call.form = parseQuery(request.body);
    } else if (request.get_header_value("Content-Type").find("application/json") == 0) {
        // Members of a JSON object become form fields, so handlers read both kinds of body alike.
        // Strings are taken as they are, other values as their JSON text: true becomes "true" and
        // [1,2] becomes "[1,2]". A body that isn't an object leaves the form empty.
        auto body = runtime::parseBoundedJson(request.body);
        if (body.is_object())
            for (const auto& [key, value] : body.items())
                call.form.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
    }
    auto segments = splitPath(path);
    // The leading "api" is dropped, so "/api/v1/statuses/12" is routed as v1, statuses, 12. The
    // prefix test above guarantees that there is a first segment to skip.
    call.segments.assign(segments.begin() + 1, segments.end());
    auto authorization = request.get_header_value("Authorization");
    if (authorization.rfind("Bearer ", 0) == 0) call.token = authorization.substr(7);
    try {
        // The budget is charged before the token is checked, so requests with an unknown token
        // count too. Tokens serve as keys only in hashed form, and the "address " prefix keeps
        // callers without a token apart from them.
        if (!takeRateBudget(call.token.empty() ? "address " + request.remote_addr : hashHex(call.token), response))
            throw ApiFailure{429, "Too many requests"};
        // A token in the address ends up in logs and histories: refused, whatever else the request holds.
        if (findValue(call.query, "access_token"))
            throw ApiFailure{401, "The access token was sent in the address; send it in the Authorization header"};
        // Declared outside the block so that the answer is serialized and sent after the store's
        // lock is released.
        json body;
        {
            // One lock and one transaction for the answer: a consistent view, and fewer lock calls.
            auto guard = context_.store->lock();
            Transaction transaction(context_.store->database(), Transaction::Mode::Deferred);
            timeline_->sync();
            // Entities caches user rows and accounts, so it is made anew for each request and sees
            // only what this transaction reads.
            call.entities = std::make_unique<Entities>(context_, *timeline_, accounts_, pixelfed_);
            body = route(call);
            transaction.commit();
        }
        if (!call.links.empty()) {
            std::string link;
            for (const auto& part : call.links) link += (link.empty() ? "" : ", ") + part;
            response.set_header("Link", link);
        }
        sendJson(response, call.status, body);
    } catch (const ApiFailure& failure) {
        // Headers set before the throw stay on the response, so a 429 still carries the rate limit
        // headers.
        response.status = failure.status;
        if (failure.emptyBody) {
            response.set_content("", "application/json");
        } else {
            response.set_content(dumpJson({{"error", failure.message}}), "application/json; charset=utf-8");
        }
    }
}

// Counts requests in fixed windows, each opened by a key's first request and not aligned to the
// clock. With a limit of 2 and a window of 300 seconds, requests at 0 and 10 pass, one at 20 is
// refused, and one at 300 opens a new window.
bool MastodonApi::takeRateBudget(const std::string& key, httplib::Response& response) {
    auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
               static_cast<double>(context_.clockOffset.load());
    std::lock_guard guard(mutex_);
    // Buckets of tokens and addresses that went quiet are dropped, so made-up tokens cannot fill memory.
    if (buckets_.size() > 10000) std::erase_if(buckets_, [now](const auto& item) { return item.second.resetAt <= now; });
    auto& bucket = buckets_[key];
    // A bucket just created by the lookup has resetAt 0, so it is opened here in the same way as
    // an expired one.
    if (bucket.resetAt <= now) bucket = {0, now + rateWindow_};
    bool allowed = bucket.used < rateLimit_;
    // Refused requests aren't counted, so used never passes the limit and the remaining count
    // can't go below zero.
    if (allowed) ++bucket.used;
    auto reset = static_cast<std::int64_t>(bucket.resetAt);
    response.set_header("X-RateLimit-Limit", std::to_string(rateLimit_));
    response.set_header("X-RateLimit-Remaining", std::to_string(rateLimit_ - bucket.used));
    // The fraction of the second becomes the milliseconds: a resetAt of 12.25 gives second 12 and
    // 250 ms.
    response.set_header("X-RateLimit-Reset", isoTime(reset, static_cast<int>((bucket.resetAt - static_cast<double>(reset)) * 1000)));
    return allowed;
}

void MastodonApi::setRateLimit(int limit, int windowSeconds) {
    std::lock_guard guard(mutex_);
    rateLimit_ = std::max(1, limit);
    rateWindow_ = std::max(1, windowSeconds);
    // Old buckets must go with the old limit: one with 40 requests used would report -35 remaining
    // under a new limit of 5.
    buckets_.clear();
}

void MastodonApi::rebuildHomeFeed(std::chrono::milliseconds duration) {
    std::lock_guard guard(mutex_);
    // The deadline is on the steady clock, so the service's clock offset doesn't move it. A later
    // call replaces it, even with an earlier time.
    forcedRebuildUntil_ = std::chrono::steady_clock::now() + duration;
}

// Finds the user behind the token and keeps it in the Call, so repeated calls cost no further
// lookup. Throws 401 when the token is absent, unknown or expired.
std::int64_t MastodonApi::requireViewer(Call& call) {
    if (call.viewer) return *call.viewer;
    if (call.token.empty()) throw ApiFailure{401, "The access token is invalid"};
    auto user = context_.tokenUser(call.token);
    if (!user) throw ApiFailure{401, "The access token is invalid"};
    auto s = context_.store->database().prepare("SELECT expires_at FROM m_token_expiry WHERE hash = ?");
    s.bind(1, hashHex(call.token));
    // A token without an expiry row doesn't expire. The bound is inclusive: a token whose
    // expires_at equals the current time is refused.
    if (s.step() && s.integer(0) <= context_.now()) throw ApiFailure{401, "The access token expired"};
    call.viewer = *user;
    return *user;
}

// Matches on the number of segments, their names and the method. A known path with the wrong
// method ends in the same 404 as an unknown one.
json MastodonApi::route(Call& call) {
    const auto& s = call.segments;
    auto n = s.size();
    if (n >= 2 && s[0] == "v1" && s[1] == "apps" && n == 2 && call.is("POST")) return registerApp(call);
    if (n == 2 && (s[0] == "v1" || s[0] == "v2") && s[1] == "instance" && call.is("GET")) return instance(call);
    // The two routes above work without a token. Everything below may read *call.viewer, and
    // without a valid token even an unknown path gives 401, not 404.
    requireViewer(call);
    if (n == 2 && s[0] == "v2" && s[1] == "search" && call.is("GET")) return search(call);
    // From here on there are at least three segments, so the handlers may read s[2] unchecked.
    if (n < 3 || s[0] != "v1") throw notFound();
    if (s[1] == "accounts") return accountsRoute(call);
    if (s[1] == "statuses") return statusesRoute(call);
    if (s[1] == "timelines" && n == 3 && s[2] == "home" && call.is("GET")) return homeTimeline(call);
    if (s[1] == "timelines" && n == 4 && s[2] == "tag" && call.is("GET")) return tagTimeline(call, s[3]);
    if (s[1] == "tags" && n == 3 && call.is("GET")) return tag(call, s[2]);
    throw notFound();
}

json MastodonApi::accountsRoute(Call& call) {
    const auto& s = call.segments;
    auto viewer = *call.viewer;
    if (s.size() == 3 && call.is("GET")) {
        // The fixed names are tried before the segment is taken as an account id.
        if (s[2] == "verify_credentials") {
            auto self = context_.store->user(viewer);
            // The token can be valid while the user's row is gone.
            if (!self) throw ApiFailure{401, "The access token is invalid"};
            auto result = call.entities->account(*self);
            result["source"] = {{"privacy", self->isPrivate ? "private" : "public"}, {"sensitive", false},
                                {"language", "en"}, {"note", self->bio}, {"fields", json::array()},
                                {"follow_requests_count", 0}};
            return result;
        }
        if (s[2] == "relationships") return relationships(call);
        if (s[2] == "lookup" && !pixelfed_) return lookup(call);
        if (s[2] == "search" && !pixelfed_) return search(call)["accounts"];
        // On Pixelfed "lookup" and "search" also arrive here; as they are no account ids,
        // accountOf answers 404.
        return call.entities->account(accountOf(call, s[2]));
    }
    if (s.size() != 4) throw notFound();
    auto user = accountOf(call, s[2]);
    if (s[3] == "following" && call.is("GET")) return following(call, user);
    if (s[3] == "statuses" && call.is("GET")) return accountStatuses(call, user);
    if (s[3] == "follow" && call.is("POST")) return changeFollow(call, user, true);
    if (s[3] == "unfollow" && call.is("POST")) return changeFollow(call, user, false);
    throw notFound();
}

json MastodonApi::statusesRoute(Call& call) {
    const auto& s = call.segments;
    if (s.size() < 3 || s.size() > 4) throw notFound();
    // entryOf checks visibility before any action is chosen, so a post the viewer may not see
    // can't be favourited or read through its context either.
    auto entry = entryOf(call, s[2]);
    if (s.size() == 3 && call.is("GET")) return call.entities->status(entry, *call.viewer);
    if (s.size() == 4 && s[3] == "context" && call.is("GET")) return context(call, entry);
    if (s.size() == 4 && s[3] == "favourite" && call.is("POST")) return favourite(call, entry, true);
    if (s.size() == 4 && s[3] == "unfavourite" && call.is("POST")) return favourite(call, entry, false);
    throw notFound();
}

UserRow MastodonApi::accountOf(Call&, const std::string& id) {
    auto user = accounts_.userOf(id);
    // An id stays in the map even if the user's row is gone, so both lookups have to succeed.
    auto row = user ? context_.store->user(*user) : std::nullopt;
    if (!row) throw notFound();
    return *row;
}

// Needs call.entities and call.viewer to be set. Malformed ids, ids that match no entry and hidden
// posts all end in the same 404.
Entry MastodonApi::entryOf(Call& call, const std::string& id) {
    auto ord = timeline_->statusIds().ordOf(id);
    auto entry = ord ? timeline_->entry(*ord) : std::nullopt;
    // A post the viewer may not see does not exist for them.
    if (!entry || !call.entities->canSee(*entry, *call.viewer)) throw notFound();
    return *entry;
}

// Turns the id cursors into exclusive bounds on ord. The ids needn't belong to an existing entry,
// since only their position counts; text that is no id is ignored.
MastodonApi::Paging MastodonApi::paging(Call& call, int fallback, int maximum) {
    Paging p;
    p.limit = limitOf(call.param("limit"), fallback, maximum);
    const auto& ids = timeline_->statusIds();
    if (auto* max = call.param("max_id"); max && isIdText(*max)) p.below = ids.firstAtOrAbove(*max);
    if (auto* since = call.param("since_id"); since && isIdText(*since)) p.above = ids.lastAtOrBelow(*since);
    // Unlike since_id, min_id asks for the entries directly after the cursor. With ids 10 to 50 in
    // tens and a limit of 2, since_id=10 gives 50 and 40, while min_id=10 gives 30 and 20. If both
    // are sent, the higher bound holds.
    if (auto* min = call.param("min_id"); min && isIdText(*min)) {
        p.above = std::max(p.above, ids.lastAtOrBelow(*min));
        p.ascending = true;
    }
    return p;
}

std::string MastodonApi::pageUrl(Call& call, const std::pair<std::string, std::string>& cursor) const {
    std::string url = context_.baseUrl + call.request.path + "?";
    bool first = true;
    for (const auto& [key, value] : call.query) {
        // The old cursors are left out so that the new one stands alone; the other parameters,
        // such as limit, carry over to the next page.
        if (key == "max_id" || key == "since_id" || key == "min_id" || key == "cursor") continue;
        url += (first ? "" : "&") + percentEncode(key) + "=" + percentEncode(value);
        first = false;
    }
    return url + (first ? "" : "&") + cursor.first + "=" + percentEncode(cursor.second);
}

// An empty id means that there is no page in that direction, and no link is added.
void MastodonApi::setLinks(Call& call, const std::string& older, const std::string& newer, const char* olderParam,
                           const char* newerParam) {
    if (!older.empty()) call.links.push_back("<" + pageUrl(call, {olderParam, older}) + ">; rel=\"next\"");
    if (!newer.empty()) call.links.push_back("<" + pageUrl(call, {newerParam, newer}) + ">; rel=\"prev\"");
}

namespace {
// Leaves out entries of kind 0 whose media row is marked deleted. It begins with AND because it is
// appended to a condition.
constexpr const char* kVisible =
    " AND NOT (e.kind = 0 AND EXISTS (SELECT 1 FROM media m WHERE m.seq = e.ref AND m.deleted = 1))";
}

json MastodonApi::entryPage(Call& call, const std::string& filter, const std::vector<SqlValue>& binds,
                            const Paging& p, std::int64_t floorOrd, bool links) {
    auto& db = context_.store->database();
    // The parentheses keep an OR inside the filter from bypassing the conditions after it. The
    // filter becomes SQL text, so request values belong in binds. Both queries below share this
    // text and must bind in the same order: the filter's values, the upper bound, the lower bound.
    std::string where = " FROM m_entries e WHERE (" + filter + ")" + kVisible + " AND e.ord < ? AND e.ord > ?";
    auto s = db.prepare(std::string("SELECT e.ord, e.kind, e.ref, e.account, e.created_time, e.in_reply_to, e.text") +
                        where + (p.ascending ? " ORDER BY e.ord ASC" : " ORDER BY e.ord DESC") + " LIMIT ?");
    int index = 1;
    bindAll(s, binds, index);
    // Both bounds are exclusive, so floorOrd - 1 keeps the floor entry itself reachable: a floor
    // of 5 becomes ord > 4.
    s.bind(index, p.below).bind(index + 1, std::max(p.above, floorOrd - 1)).bind(index + 2, p.limit);
    std::vector<Entry> entries;
    while (s.step()) entries.push_back(Timeline::readEntry(s));
    // An ascending query picks the right rows but in the wrong order; the answer is newest first
    // either way.
    if (p.ascending) std::reverse(entries.begin(), entries.end());
    json list = json::array();
    for (const auto& entry : entries)
        if (auto status = call.entities->status(entry, *call.viewer); !status.is_null()) list.push_back(status);
    // Tests the rows read, not the list: statuses that came back null make the list shorter,
    // perhaps empty, yet the client still needs links to page past them.
    if (!links || entries.empty()) return list;
    auto older = db.prepare("SELECT 1" + where + " LIMIT 1");
    index = 1;
    bindAll(older, binds, index);
    // Looks below the last row down to the floor, leaving out p.above, so a since_id in the
    // request doesn't hide that older entries exist.
    older.bind(index, entries.back().ord).bind(index + 1, floorOrd - 1);
    const auto& ids = timeline_->statusIds();
    // The "next" link appears only if an older row was found. The "prev" link is given for any
    // page with rows, as newer entries may still arrive, and uses min_id so that it leads to the
    // adjacent page.
    setLinks(call, older.step() ? ids.idOf(entries.back().ord) : std::string(), ids.idOf(entries.front().ord), "max_id",
             "min_id");
    return list;
}

}  // namespace halvane::photoservice::mastodon
