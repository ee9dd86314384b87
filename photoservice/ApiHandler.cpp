/*
 * Answers API requests as JSON in a meta/data envelope. handle checks the access token and rate
 * limit, then route takes the store lock, opens a transaction and picks a branch by the first path
 * segment after the version. The branches resolve the user or post, check that the viewer may see
 * it, and build JSON from store rows. A Call carries the parameters, viewer, user cache and
 * pagination through one request. Failures are thrown as ApiError, which rolls back the
 * transaction before handle turns the error into a response.
 */
#include "photoservice/ApiHandler.h"

#include "photoservice/HttpUtil.h"
#include "photoservice/Seeder.h"

#include <algorithm>
#include <charconv>
#include <cctype>

namespace halvane::photoservice {

using nlohmann::json;

namespace {
// Callers fetch one row more than the page holds; the extra row is never sent and just proves that
// another page exists.
constexpr int kFollowsPageSize = 50;
constexpr int kMediaPageSize = 20;
constexpr int kMaxMediaPageSize = 33;
// Comments embedded per post: 8 when the post is one of a page, 150 when it is asked for by
// itself. The comments endpoint uses the 150 limit too.
constexpr int kListCommentLimit = 8;
constexpr int kDetailsCommentLimit = 150;

// A missing user, post or tag answers 400; 404 is kept for paths and methods that match no route,
// so clients can tell the two apart by status although the error type is the same.
ApiError notFound(const std::string& message) { return {400, "APINotFoundError", message}; }
ApiError invalidParameter(const std::string& message) { return {400, "APIInvalidParametersError", message}; }
ApiError notAllowed() { return {400, "APINotAllowedError", "you cannot view this resource"}; }
ApiError noSuchEndpoint() { return {404, "APINotFoundError", "this request does not exist"}; }

// Empty segments are dropped, so leading, trailing and doubled slashes make no difference:
// "/v1//users/self/" gives v1, users, self.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        auto segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!segment.empty()) segments.push_back(segment);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return segments;
}

// A page size: missing, zero, negative or not a number gives the default; too large gives the maximum.
int pageSize(const std::string* text, int fallback, int maximum) {
    // With a default of 20 and a maximum of 33, "10" gives 10, "40" gives 33, and "0" or "-5"
    // gives 20. The minus sign is not a digit, so negative input already stops at the digit check.
    if (!text || text->empty()) return fallback;
    const std::string& s = *text;
    if (!std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); })) return fallback;
    // Nine digits fit in a 32-bit int, so the conversion below cannot overflow and its result code
    // needs no check.
    if (s.size() > 9) return maximum;
    int value = 0;
    std::from_chars(s.data(), s.data() + s.size(), value);
    if (value <= 0) return fallback;
    return std::min(value, maximum);
}

// Counts UTF-8 characters by skipping continuation bytes, which have the bit form 10xxxxxx. An "é"
// stored as C3 A9 counts once, because A9 & 0xC0 is 0x80.
std::size_t codePoints(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Changes A to Z and nothing else. Bytes of multi-byte UTF-8 characters stay as they are, so the
// text remains valid and keeps its length, but "É" and "é" still differ.
std::string asciiLower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The 200 limit is in bytes, not characters. Bytes from 0x80 up are accepted so that tags in
// non-Latin scripts pass; ASCII punctuation and spaces do not.
bool isTagName(const std::string& tag) {
    if (tag.empty() || tag.size() > 200) return false;
    return std::all_of(tag.begin(), tag.end(), [](char ch) {
        unsigned char c = static_cast<unsigned char>(ch);
        return c >= 0x80 || std::isalnum(c) || c == '_';
    });
}

// Counts matches that do not overlap. `what` must not be empty: the search would then find the
// same position again and never end.
int countOccurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// Returns the message for the first rule the text breaks, or an empty string when it may be
// posted. The order of the checks decides which message a text with several problems gets.
std::string commentProblem(const std::string& text) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "Missing required parameter: text.";
    if (codePoints(text) > 300) return "The comment cannot exceed 300 characters.";
    if (countOccurrences(text, "#") > 4) return "The comment cannot contain more than 4 hashtags.";
    if (countOccurrences(text, "http://") + countOccurrences(text, "https://") > 1)
        return "The comment cannot contain more than 1 URL.";
    bool hasLetter = false, hasLower = false;
    for (unsigned char c : text) {
        if (std::isalpha(c)) hasLetter = true;
        if (std::islower(c)) hasLower = true;
    }
    // Needs at least one letter, so "123 !!" passes while "WOW 1" is refused. Under the default C
    // locale bytes of non-ASCII letters count as neither kind, so text purely in such a script
    // passes too.
    if (hasLetter && !hasLower) return "The comment cannot consist of all capital letters.";
    return {};
}
}  // namespace

// The state of one request, built on the stack in handle and passed by reference to the routes. It
// refers to the request rather than copying it, so it must not outlive handle.
struct ApiHandler::Call {
    const httplib::Request& request;
    QueryPairs query;
    QueryPairs form;
    std::vector<std::string> segments;  // after "v1"
    // Filled by cachedUser as posts and comments are turned into JSON, and dropped with the
    // request, so user data is never reused for a later one.
    UserCache users;
    std::string token;
    std::int64_t viewer = 0;
    // Null means the answer has no pagination part. Paged routes set an object, which stays empty
    // on the last page and is still sent as {}.
    json pagination;

    // A form field wins over a query parameter of the same name, so a POST body can override its
    // URL.
    const std::string* param(std::string_view key) const {
        if (auto* value = findValue(form, key)) return value;
        return findValue(query, key);
    }
    bool is(const char* method) const { return request.method == method; }
};

void ApiHandler::handle(const httplib::Request& request, httplib::Response& response) {
    Call call{request, parseQuery(queryOf(request)), {}, {}, {}, {}, 0, nullptr};
    if (isFormBody(request)) call.form = parseQuery(request.body);
    auto segments = splitPath(request.path);
    // Drops the first segment whatever its text is: "/v1/users/self" leaves users and self. The
    // size test keeps the start iterator valid for an empty path, which route then answers with
    // 404.
    call.segments.assign(segments.begin() + (segments.empty() ? 0 : 1), segments.end());
    try {
        auto* token = call.param("access_token");
        if (!token || token->empty())
            throw ApiError{400, "OAuthParameterException", "Missing client_id or access_token URL parameter."};
        // The token decides who the viewer is. Everything after this relies on call.viewer, so no
        // route may run before it is set.
        auto viewer = context_.tokenUser(*token);
        if (!viewer) throw ApiError{400, "OAuthAccessTokenException", "The access_token provided is invalid."};
        call.token = *token;
        call.viewer = *viewer;
        // The value is present just when the token is over its limit, and then holds the number of
        // requests made. This stands before route so that a refused request changes nothing there.
        if (auto made = context_.overRateLimit(*token))
            throw ApiError{429, "OAuthRateLimitException",
                           "The maximum number of requests per hour has been exceeded. You have made " +
                               std::to_string(*made) + " requests of the " + std::to_string(context_.rateLimit()) +
                               " allowed in the last hour."};
        // The response is written after route has returned, so the transaction is committed and
        // the store lock released before the JSON is sent.
        auto data = route(call);
        json body = {{"meta", {{"code", 200}}}, {"data", data}};
        if (!call.pagination.is_null()) body["pagination"] = call.pagination;
        sendJson(response, 200, body);
    } catch (const ApiError& error) {
        sendApiError(response, error);
    }
}

json ApiHandler::route(Call& call) {
    if (call.segments.empty()) throw noSuchEndpoint();
    // One lock and one transaction for the whole answer: a consistent view, and far fewer lock calls.
    auto guard = context_.store->lock();
    // The guard is declared first, so on an exception the transaction rolls back while the lock is
    // still held. Deferred mode lets a plain read avoid claiming the write lock; SQLite takes it
    // at the first write.
    Transaction transaction(context_.store->database(), Transaction::Mode::Deferred);
    const auto& head = call.segments[0];
    json data;
    if (head == "users") data = userRoute(call);
    else if (head == "media") data = mediaRoute(call);
    else if (head == "tags") data = tagRoute(call);
    else throw noSuchEndpoint();
    // Reached when the branch has returned normally. An ApiError thrown in a branch skips it, and
    // the transaction's destructor undoes any writes.
    transaction.commit();
    return data;
}

// Turns "self" or a numeric id into a user row. A malformed id and an unknown one give the same
// error. Whether the viewer may see the account is left to the caller.
UserRow ApiHandler::resolveUser(Call& call, const std::string& segment) {
    auto id = segment == "self" ? std::optional<std::int64_t>(call.viewer) : parseId(segment);
    auto user = id ? context_.store->user(*id) : std::nullopt;
    if (!user) throw notFound("this user does not exist");
    return *user;
}

// Finds a post and checks access in one step, so a media route that has its row needs no further
// canView check.
MediaRow ApiHandler::resolveMedia(Call& call, const std::string& segment) {
    auto num = parseMediaNum(segment);
    auto media = num ? context_.store->media(*num) : std::nullopt;
    if (!media) throw notFound("invalid media id");
    // An id whose owner part names someone else is not this post's id.
    auto underscore = segment.find('_');
    // For a post owned by 45, the suffix in "123_45" passes and the one in "123_46" is refused. An
    // id without an underscore skips this test.
    if (underscore != std::string::npos && segment.substr(underscore + 1) != std::to_string(media->owner))
        throw notFound("invalid media id");
    auto owner = context_.store->user(media->owner);
    // A post whose owner has no user row is refused as well, since its privacy cannot be
    // determined.
    if (!owner || !context_.store->canView(call.viewer, *owner)) throw notAllowed();
    return *media;
}

json ApiHandler::userRoute(Call& call) {
    auto& s = call.segments;
    // The two fixed paths are matched before the general ones; otherwise "search" would be read as
    // a user id.
    if (s.size() == 2 && s[1] == "search" && call.is("GET")) return search(call);
    if (s.size() == 3 && s[1] == "self" && s[2] == "feed" && call.is("GET")) return feed(call);
    if (s.size() < 2) throw noSuchEndpoint();
    // The path and method are checked before the user is looked up, so an unknown endpoint gives
    // 404 even when the user id in it is bad.
    bool known = (s.size() == 2 && call.is("GET")) || (s.size() == 3 && s[2] == "follows" && call.is("GET")) ||
                 (s.size() == 4 && s[2] == "media" && s[3] == "recent" && call.is("GET")) ||
                 (s.size() == 3 && s[2] == "relationship" && (call.is("GET") || call.is("POST")));
    if (!known) throw noSuchEndpoint();
    auto user = resolveUser(call, s[1]);
    if (s.size() == 2) return selfOrUserDetails(call, user);
    // Comes before the canView check on purpose of order: a viewer must be able to read and
    // request a relationship with a private account whose content is still closed to them.
    if (s[2] == "relationship") return call.is("GET") ? relationship(call, user) : changeRelationship(call, user);
    if (!context_.store->canView(call.viewer, user)) throw notAllowed();
    if (s[2] == "follows") return follows(call, user);
    return userMedia(call, user);
}

json ApiHandler::mediaRoute(Call& call) {
    auto& s = call.segments;
    // These tests leave GET for a post, GET and POST for its comments, and GET, POST and DELETE
    // for its likes. All of them run before the post lookup, so a wrong method gives 404 whether
    // or not the post exists.
    if (s.size() < 2 || s.size() > 3) throw noSuchEndpoint();
    if (s.size() == 2 && !call.is("GET")) throw noSuchEndpoint();
    if (s.size() == 3 && s[2] != "likes" && s[2] != "comments") throw noSuchEndpoint();
    if (s.size() == 3 && s[2] == "comments" && call.is("DELETE")) throw noSuchEndpoint();
    if (!call.is("GET") && !call.is("POST") && !call.is("DELETE")) throw noSuchEndpoint();
    auto media = resolveMedia(call, s[1]);
    auto& store = *context_.store;
    if (s.size() == 2) return mediaJson(media, call.viewer, kDetailsCommentLimit, call.users);
    if (s[2] == "likes") {
        if (call.is("POST")) {
            store.like(media.seq, call.viewer, context_.now());
            // Likes and unlikes have nothing to return, so the envelope carries "data": null.
            return nullptr;
        }
        if (call.is("DELETE")) {
            store.unlike(media.seq, call.viewer);
            return nullptr;
        }
        json list = json::array();
        for (const auto& user : store.likers(media.seq, 120)) list.push_back(userJson(user));
        return list;
    }
    if (call.is("POST")) return postComment(call, media);
    json list = json::array();
    for (const auto& comment : store.latestComments(media.seq, kDetailsCommentLimit)) list.push_back(commentJson(comment, call.users));
    return list;
}

json ApiHandler::tagRoute(Call& call) {
    auto& s = call.segments;
    bool known = call.is("GET") && (s.size() == 2 || (s.size() == 4 && s[2] == "media" && s[3] == "recent"));
    if (!known) throw noSuchEndpoint();
    // Lowercasing comes first, so "/tags/Sunset" and "/tags/sunset" use the same store key, and
    // the reply and next page link show the lowercase form.
    std::string tag = asciiLower(s[1]);
    if (!isTagName(tag)) throw notFound("invalid tag name");
    if (s.size() == 2) return {{"name", tag}, {"media_count", context_.store->tagCount(tag)}};
    int limit = pageSize(call.param("count"), kMediaPageSize, kMaxMediaPageSize);
    std::optional<std::int64_t> maxNum;
    if (auto* maxId = call.param("max_id"); maxId && !maxId->empty()) {
        // An unreadable max_id is an error rather than being ignored; treating it as absent would
        // send a paging client back to the first page.
        maxNum = parseMediaNum(*maxId);
        if (!maxNum) throw invalidParameter("max_id is invalid");
    }
    auto items = context_.store->tagMedia(tag, call.viewer, maxNum, limit + 1);
    // A tag may hold non-ASCII bytes, so it must be percent-encoded before it goes into the next
    // page link.
    return mediaPage(call, std::move(items), limit, "/v1/tags/" + percentEncode(tag) + "/media/recent");
}

// Does its own canView check because userRoute calls it before the shared one.
json ApiHandler::selfOrUserDetails(Call& call, const UserRow& user) {
    if (!context_.store->canView(call.viewer, user)) throw notAllowed();
    auto counts = context_.store->counts(user.id);
    auto result = userJson(user);
    result["counts"] = {{"media", counts.media}, {"follows", counts.follows}, {"followed_by", counts.followedBy}};
    return result;
}

// Pages have a fixed size of 50 and the count parameter is not read. userRoute has already checked
// that the viewer may see this user.
json ApiHandler::follows(Call& call, const UserRow& user) {
    std::optional<std::int64_t> cursor;
    if (auto* text = call.param("cursor"); text && !text->empty()) {
        cursor = parseId(*text);
        if (!cursor) throw invalidParameter("cursor is invalid");
    }
    auto page = context_.store->followsPage(user.id, cursor, kFollowsPageSize + 1);
    json list = json::array();
    for (std::size_t i = 0; i < page.size() && i < kFollowsPageSize; ++i) list.push_back(userJson(page[i].user));
    call.pagination = json::object();
    if (page.size() > kFollowsPageSize) {
        // The cursor is the seq of the last entry sent, not a user id. With 51 rows fetched,
        // entries 0 to 49 are sent and entry 49 supplies it.
        auto next = std::to_string(page[kFollowsPageSize - 1].seq);
        call.pagination["next_cursor"] = next;
        call.pagination["next_url"] = context_.baseUrl + "/v1/users/" + std::to_string(user.id) +
                                      "/follows?access_token=" + percentEncode(call.token) + "&cursor=" + next;
    }
    return list;
}

// Shared end of the tag, user and feed listings. `items` must have been fetched with limit + 1
// rows, or a following page goes unnoticed. `path` must be ready for use in a URL, since it is
// added unchanged.
json ApiHandler::mediaPage(Call& call, std::vector<MediaRow> items, int limit, const std::string& path) {
    json list = json::array();
    for (std::size_t i = 0; i < items.size() && i < static_cast<std::size_t>(limit); ++i)
        list.push_back(mediaJson(items[i], call.viewer, kListCommentLimit, call.users));
    call.pagination = json::object();
    if (items.size() > static_cast<std::size_t>(limit)) {
        // With a limit of 20 and 21 rows, items[19] is the last post sent, and its full id becomes
        // the max_id of the next request.
        const auto& last = items[static_cast<std::size_t>(limit) - 1];
        auto nextId = formatMediaId(last.num, last.owner);
        std::string url = context_.baseUrl + path + "?access_token=" + percentEncode(call.token) + "&max_id=" + nextId;
        // Repeats the limit in use, not the text received: count=100 becomes count=33. Without a
        // count the link leaves it out and the default applies again.
        if (auto* count = call.param("count"); count && !count->empty()) url += "&count=" + std::to_string(limit);
        call.pagination["next_max_id"] = nextId;
        call.pagination["next_url"] = url;
    }
    return list;
}

// Privacy is checked once by userRoute for the whole list, so the store query is given no viewer.
json ApiHandler::userMedia(Call& call, const UserRow& user) {
    int limit = pageSize(call.param("count"), kMediaPageSize, kMaxMediaPageSize);
    std::optional<std::int64_t> maxNum;
    if (auto* maxId = call.param("max_id"); maxId && !maxId->empty()) {
        maxNum = parseMediaNum(*maxId);
        if (!maxNum) throw invalidParameter("max_id is invalid");
    }
    auto items = context_.store->userMedia(user.id, maxNum, limit + 1);
    return mediaPage(call, std::move(items), limit, "/v1/users/" + std::to_string(user.id) + "/media/recent");
}

json ApiHandler::feed(Call& call) {
    int limit = pageSize(call.param("count"), kMediaPageSize, kMaxMediaPageSize);
    std::optional<std::int64_t> maxNum;
    if (auto* maxId = call.param("max_id"); maxId && !maxId->empty()) {
        maxNum = parseMediaNum(*maxId);
        if (!maxNum) throw invalidParameter("max_id is invalid");
    }
    auto items = context_.store->feed(call.viewer, maxNum, limit + 1);
    return mediaPage(call, std::move(items), limit, "/v1/users/self/feed");
}

// Scans all users and ranks them in memory, so the cost grows with the number of accounts whatever
// `count` is. Matching ignores case for ASCII letters.
json ApiHandler::search(Call& call) {
    auto* q = call.param("q");
    if (!q) throw invalidParameter("Missing required parameter: q.");
    int limit = pageSize(call.param("count"), 50, 100);
    std::string needle = asciiLower(*q);
    json list = json::array();
    // An empty needle is a prefix of every name and would match everyone, so it returns an empty
    // list instead. A missing q is an error.
    if (needle.empty()) return list;
    struct Hit {
        int rank;
        UserRow user;
    };
    std::vector<Hit> hits;
    for (auto& user : context_.store->allUsers()) {
        auto name = asciiLower(user.username);
        auto full = asciiLower(user.fullName);
        int rank = -1;
        // The first matching test wins, lower being better. For "ann": username "ann" is 0, "anna"
        // 1, full name "Mary Ann" 2 through the space before the word, username "joanna" 3, and a
        // full name "Joanne" 4 when nothing earlier matched.
        if (name == needle) rank = 0;
        else if (name.rfind(needle, 0) == 0) rank = 1;
        else if (full.rfind(needle, 0) == 0 || full.find(" " + needle) != std::string::npos) rank = 2;
        else if (name.find(needle) != std::string::npos) rank = 3;
        else if (full.find(needle) != std::string::npos) rank = 4;
        if (rank >= 0) hits.push_back({rank, std::move(user)});
    }
    // A stable sort keeps the store's order among users of equal rank. Sorting must precede the
    // cut to `limit`, or a better match found late could be lost.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.rank < b.rank; });
    for (std::size_t i = 0; i < hits.size() && i < static_cast<std::size_t>(limit); ++i)
        list.push_back(userJson(hits[i].user));
    return list;
}

// Reports both directions between viewer and user. The incoming side is the same store query with
// the two ids swapped, and its result is reworded from the viewer's point of view.
json ApiHandler::relationship(Call& call, const UserRow& user) {
    auto& store = *context_.store;
    auto incoming = store.outgoingStatus(user.id, call.viewer);
    return {{"outgoing_status", store.outgoingStatus(call.viewer, user.id)},
            {"incoming_status", incoming == kFollows ? "followed_by" : incoming == kRequested ? "requested_by" : "none"},
            {"target_user_is_private", user.isPrivate}};
}

// follow and unfollow change the viewer's link to the user; approve and ignore change the user's
// link to the viewer. The reply is read back after the write, inside the same transaction, so it
// shows the new state.
json ApiHandler::changeRelationship(Call& call, const UserRow& user) {
    auto* action = call.param("action");
    if (!action) throw invalidParameter("Missing required parameter: action.");
    if (user.id == call.viewer) throw invalidParameter("You cannot follow yourself.");
    auto& store = *context_.store;
    if (*action == "follow") {
        // An existing follow is left alone. Without this test, repeating "follow" on an account
        // that has since become private would turn the follow back into a request.
        if (store.outgoingStatus(call.viewer, user.id) != kFollows)
            store.setRelationship(call.viewer, user.id, user.isPrivate ? kRequested : kFollows);
    } else if (*action == "unfollow") {
        // Sets the link to none from whatever state it had, so it also withdraws a request still
        // waiting for approval.
        store.setRelationship(call.viewer, user.id, kNone);
    } else if (*action == "approve") {
        // Acts on a waiting request and nothing else, so approve cannot create a follow nobody
        // asked for, and ignore cannot remove an existing follower. In other states the call
        // succeeds without a change.
        if (store.outgoingStatus(user.id, call.viewer) == kRequested) store.setRelationship(user.id, call.viewer, kFollows);
    } else if (*action == "ignore") {
        if (store.outgoingStatus(user.id, call.viewer) == kRequested) store.setRelationship(user.id, call.viewer, kNone);
    } else {
        throw invalidParameter("Invalid action: the action must be follow, unfollow, approve or ignore.");
    }
    return relationship(call, user);
}

// Access to the post was checked by resolveMedia. The text is stored as sent, with outer spaces
// kept, once commentProblem returns an empty string.
json ApiHandler::postComment(Call& call, const MediaRow& media) {
    auto* text = call.param("text");
    if (!text) throw invalidParameter("Missing required parameter: text.");
    if (auto problem = commentProblem(*text); !problem.empty()) throw invalidParameter(problem);
    return commentJson(context_.store->addComment(media.seq, call.viewer, context_.now(), *text), call.users);
}

std::string ApiHandler::profilePictureUrl(std::int64_t userId) const {
    return context_.baseUrl + "/media/profile/" + std::to_string(userId) + ".jpg";
}

// Ids are sent as strings, which keeps 64-bit values exact in clients that read JSON numbers as
// doubles. Missing first and last names stay in the object as null.
json ApiHandler::userJson(const UserRow& user) {
    return {{"id", std::to_string(user.id)},
            {"username", user.username},
            {"full_name", user.fullName},
            {"first_name", user.firstName ? json(*user.firstName) : json(nullptr)},
            {"last_name", user.lastName ? json(*user.lastName) : json(nullptr)},
            {"profile_picture", profilePictureUrl(user.id)},
            {"bio", user.bio},
            {"website", user.website}};
}

json ApiHandler::shortUserJson(const UserRow& user) {
    return {{"id", std::to_string(user.id)},
            {"username", user.username},
            {"full_name", user.fullName},
            {"profile_picture", profilePictureUrl(user.id)}};
}

// A user who does not exist is cached as an empty optional, so a missing id is also looked up just
// once. The returned reference survives later insertions, because unordered_map does not move its
// elements when it rehashes.
const std::optional<UserRow>& ApiHandler::cachedUser(Store& store, UserCache& users, std::int64_t id) {
    auto found = users.find(id);
    if (found == users.end()) found = users.emplace(id, store.user(id)).first;
    return found->second;
}

// A comment whose author has no user row is still returned, with "from" set to null.
json ApiHandler::commentJson(const CommentRow& comment, UserCache& users) {
    const auto& from = cachedUser(*context_.store, users, comment.user);
    return {{"id", commentIdText(comment.id)},
            {"created_time", std::to_string(comment.createdTime)},
            {"text", comment.text},
            {"from", from ? shortUserJson(*from) : json(nullptr)}};
}

// Builds the full form of a post and does no access check: the caller must have made sure that
// `viewer` may see it.
json ApiHandler::mediaJson(const MediaRow& media, std::int64_t viewer, int commentLimit, UserCache& users) {
    auto& store = *context_.store;
    // route already holds this lock when it gets here, so the lock must allow re-entry by the same
    // thread. Taking it again covers callers that come in through the public method.
    auto guard = store.lock();
    // A missing owner becomes a default row, so the post is still rendered. value_or makes a copy,
    // which does not depend on the cache.
    auto owner = cachedUser(store, users, media.owner).value_or(UserRow{});
    auto id = formatMediaId(media.num, media.owner);
    auto imageBase = context_.baseUrl + "/media/" + id + "/";
    // Each rendition is square, one size serving as width and height, and its file name is the
    // rendition's name plus the extension.
    auto rendition = [&](const char* name, int size, const char* extension) {
        return json{{"url", imageBase + name + extension}, {"width", size}, {"height", size}};
    };
    json result = {
        {"id", id},
        {"type", media.isVideo ? "video" : "image"},
        {"created_time", std::to_string(media.createdTime)},
        {"link", context_.baseUrl + "/p/" + media.shortcode + "/"},
        {"filter", media.filter},
        {"tags", store.mediaTags(media.seq)},
        {"user", userJson(owner)},
        {"user_has_liked", store.hasLiked(media.seq, viewer)},
        {"users_in_photo", json::array()},
        {"attribution", nullptr},
        {"images",
         {{"thumbnail", rendition("thumbnail", 150, ".jpg")},
          {"low_resolution", rendition("low_resolution", 306, ".jpg")},
          {"standard_resolution", rendition("standard_resolution", 612, ".jpg")}}}};
    if (media.isVideo)
        result["videos"] = {{"low_bandwidth", rendition("low_bandwidth", 480, ".mp4")},
                            {"low_resolution", rendition("low_resolution", 480, ".mp4")},
                            {"standard_resolution", rendition("standard_resolution", 640, ".mp4")}};
    // A caption has an id of its own but no time or author; those are taken from the post and its
    // owner. Without a caption the key stays, as null.
    if (media.caption)
        result["caption"] = {{"id", std::to_string(media.captionId)},
                             {"created_time", std::to_string(media.createdTime)},
                             {"text", *media.caption},
                             {"from", shortUserJson(owner)}};
    else
        result["caption"] = nullptr;
    if (media.location)
        result["location"] = {{"id", media.location->id},
                              {"name", media.location->name},
                              {"latitude", media.location->latitude},
                              {"longitude", media.location->longitude}};
    else
        result["location"] = nullptr;
    json likers = json::array();
    for (const auto& user : store.likers(media.seq, 4)) likers.push_back(shortUserJson(user));
    // The count covers all likes while data holds at most 4 likers, so the two need not agree.
    // Comments below work the same way with commentLimit.
    result["likes"] = {{"count", store.likeCount(media.seq)}, {"data", likers}};
    json comments = json::array();
    for (const auto& comment : store.latestComments(media.seq, commentLimit)) comments.push_back(commentJson(comment, users));
    result["comments"] = {{"count", store.commentCount(media.seq)}, {"data", comments}};
    return result;
}

}  // namespace halvane::photoservice
