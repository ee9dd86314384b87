/*
 * Talks to a Mastodon-compatible server: signs in by OAuth in a web view, reads feeds, accounts
 * and posts page by page, and sends likes and follows. A sign-in runs login, withApp, authorize,
 * exchange and requestSelf in turn, or goes straight to requestSelf when a token is stored. call()
 * holds the common handling of answers: a refused token parks the request in waiters_ and starts a
 * new sign-in, after which requestSelf sends the parked requests again or signInFailed fails them.
 * Handlers hold alive_ weakly, so answers that come after a change of server are dropped.
 */
#include "service/mastodon/MastodonBackend.h"

#include "runtime/core/Log.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/net/UrlEncoding.h"
#include "runtime/store/EncryptedLocalStore.h"
#include "runtime/web/WebView.h"
#include "service/FollowableUser.h"
#include "service/LikeablePhoto.h"
#include "service/SafeJson.h"
#include "service/WebViewCloseBar.h"
#include "service/mastodon/AnswerErrors.h"
#include "service/mastodon/Entities.h"
#include "service/mastodon/IdOrder.h"
#include "service/mastodon/JsonFields.h"
#include "service/mastodon/LinkHeader.h"
#include "service/mastodon/OAuthState.h"
#include "service/mastodon/PageLinks.h"
#include "service/mastodon/PageRepeatGuard.h"
#include "service/mastodon/Pkce.h"
#include "service/v1/InstagramSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace halvane {

using mastodon::AnswerErrors;
using mastodon::MastodonClient;
using Json = nlohmann::json;

namespace {

// Marks a cursor made from a post ID. cursorURL tells it by this prefix from the other kind, which
// is the whole address of a page.
constexpr std::string_view MAX_ID_CURSOR = "max_id=";

// IDs and tags become one piece of a path; a slash in a tag would otherwise split it into two.
std::string segment(std::string_view text) { return runtime::encodePathSegment(text); }
std::string value(std::string_view text) { return runtime::encodeQueryValue(text); }

// For sign-in failures found here rather than reported by a request, so no status is set. The
// message is moved into the error first, and the report is then built from the moved copy, e.g.
// "signIn: The server gave no token."
ServiceError signInError(std::string message) {
    ServiceError error;
    error.kind = ServiceError::Kind::BadAnswer;
    error.message = std::move(message);
    error.report = "signIn: " + error.message;
    return error;
}

}  // namespace

// One guard for each list, because each remembers the pages of its own run. They are cleared when
// a list is read from the top and replaced when the server changes.
struct MastodonBackend::Guards {
    mastodon::PageRepeatGuard following, home;
};

MastodonBackend::MastodonBackend(MastodonDependencies deps) : deps_(std::move(deps)), guards_(std::make_unique<Guards>()) {
    // With no server set but a way to ask for one, the settings cannot be valid yet, so their
    // check is left out. In every other case invalid settings throw before anything is set up.
    const bool asksFirst = deps_.settings.server.empty() && deps_.chooseServer;
    if (auto error = asksFirst ? std::nullopt : deps_.settings.validationError()) throw std::invalid_argument(*error);
    if (!deps_.closeBar) deps_.closeBar = std::make_shared<WebViewCloseBar>();
    // The bar is shared and may outlive this object, so the destructor has to take this callback
    // out again.
    deps_.closeBar->onClick = [this] { closeWebViewByUser(); };
    makeClient();
}

// The client is given functions for the token and the clock, not their values, so a new sign-in
// needs no new client. Being signed out shows as an empty token.
void MastodonBackend::makeClient() {
    client_ = std::make_unique<MastodonClient>(
        MastodonClient::Dependencies{deps_.httpClient, deps_.tasks, deps_.timers, [this] { return now(); },
                                     deps_.settings.requestDeadline},
        [this] { return token_.value_or(""); });
}

// Ends all that belongs to the former server, then starts with a fresh client. The same origin
// changes nothing; an empty one goes back to the state where no server is chosen.
void MastodonBackend::useServer(const std::string& origin) {
    if (origin == deps_.settings.server) return;
    disposeWebView();
    token_.reset();
    signedIn_.reset();
    unprovenToken_.reset();
    relogging_ = afterRefusal_ = false;
    // Requests that waited for a new sign-in on the former server will not get one.
    ServiceError error;
    error.kind = ServiceError::Kind::TokenRejected;
    error.message = "The server was changed.";
    error.report = "tokenRejected: " + error.message;
    // The list is moved out and emptied before the callbacks run, since a callback may send a
    // request that adds a waiter, which would upset a loop over the member itself.
    auto waiting = std::move(waiters_);
    waiters_.clear();
    for (auto& waiter : waiting)
        if (waiter.onError) waiter.onError(error);
    // The former server's answers, and its rate limits, end with its client.
    *alive_ = false;
    // Handlers test whether their weak pointer has expired, so it is letting go of the old flag
    // that silences them. The new flag serves the requests that follow.
    alive_ = std::make_shared<bool>(true);
    guards_ = std::make_unique<Guards>();
    deps_.settings.server = origin;
    makeClient();
}

void MastodonBackend::chooseServer() {
    // The choice may come late, so it is ignored once the server has changed or someone is signed
    // in. A first choice of a new server replaces alive_, so a second call of the same callback
    // finds its pointer expired and does nothing.
    deps_.chooseServer([this, alive = std::weak_ptr<bool>(alive_)](const std::string& origin) {
        if (alive.expired() || isLoggedIn()) return;
        useServer(origin);
        login();
    });
}

MastodonBackend::~MastodonBackend() {
    *alive_ = false;
    client_.reset();
    // The callback holds a bare pointer to this object, and others may still hold the bar.
    deps_.closeBar->onClick = nullptr;
    disposeWebView();
}

// Milliseconds since the system clock's epoch, unless a clock was supplied.
double MastodonBackend::now() const {
    if (deps_.nowMs) return deps_.nowMs();
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// The server is part of the key because account IDs are unique only within one server. It stays
// empty until requestSelf has learnt the account.
std::string MastodonBackend::sessionKey() const {
    if (!signedIn_) return {};
    return deps_.settings.server + "|" + signedIn_->id;
}

// Names the session before the server has confirmed it, from the account ID kept at the last
// sign-in. The token must be stored too: forgetToken removes the token but leaves the ID, and an
// ID alone is no session.
std::string MastodonBackend::storedSessionKey() const {
    if (signedIn_) return sessionKey();
    const auto account = deps_.store.getItem(key(ACCOUNT_KEY));
    if (!account || account->empty() || !deps_.store.getItem(key(TOKEN_KEY))) return {};
    return deps_.settings.server + "|" + *account;
}

bool MastodonBackend::isNewer(std::string_view a, std::string_view b) const { return mastodon::IdOrder::isNewer(a, b); }

// Post 120 gives "max_id=120" in both fields, which cursorURL later turns into "&max_id=120" at
// the end of the list's first address.
Cursor MastodonBackend::cursorBelow(const std::string& postID) const {
    const std::string opaque = std::string(MAX_ID_CURSOR) + postID;
    return {opaque, opaque};
}

// --- requests -------------------------------------------------------------------------------------

void MastodonBackend::call(MastodonClient::Request request, JsonReply onJson, Fail onError, CallOptions options) {
    // The answer may come after the server was changed, so the handler tests this before it
    // touches any member.
    const std::weak_ptr<bool> alive = alive_;
    // The handler takes its own copy of the request before the original is moved to the client, so
    // that it can send it again. It is mutable because that second try moves the copy and both
    // callbacks on.
    auto handler = [this, alive, request, onJson = std::move(onJson), onError = std::move(onError),
                    options](runtime::HttpResponse& answer, const std::string& sentToken) mutable {
        if (alive.expired()) return;
        // Requests sent without a token pass this by: a 401 to the code exchange, for instance,
        // speaks of the app's registration and must reach exchange() as an error.
        if (answer.status == 401 && request.authorized) {
            // Sent before a newer sign-in: that sign-in's token answers it, and a refusal of that
            // token fails it, whatever other requests the new token passed meanwhile.
            if (token_ && !token_->empty() && *token_ != sentToken) {
                // Say a request left with token A and token B has come since. The 401 to A sends
                // it once more, with B; if B is refused too, resent is set and the 401 ends in
                // onError.
                options.resent = true;
                call(std::move(request), std::move(onJson), std::move(onError), options);
                return;
            }
            // Keeps a server that refuses every token from asking for sign-in without end. A
            // request already sent twice fails, and so does one whose token came from a renewed
            // sign-in and has not yet been accepted once.
            if (!options.resent && unprovenToken_ != sentToken) {
                runtime::log::debug("The server refused the token; signing in again");
                // The question of who signed in is not queued, as the new sign-in ends by asking
                // it again itself.
                if (!options.ofSignIn) {
                    options.resent = true;
                    // A waiter carries both ways out: the resend for a sign-in that completes, and
                    // onError for one that fails, is closed or loses its server.
                    waiters_.push_back({[this, request, onJson, onError, options] { call(request, onJson, onError, options); },
                                        onError});
                }
                relogin();
                return;
            }
        }
        // A status from 300 to 399 counts as a failure as well, so onJson never gets the body of a
        // redirect.
        if (answer.failed() || (answer.status >= 300 && answer.status < 400)) {
            if (onError) onError(AnswerErrors::fromAnswer(answer, now()));
            return;
        }
        const Json* body = answer.json.get();
        // The JSON library marks text it could not parse as discarded instead of returning null,
        // so both cases are tested.
        if (!body || body->is_discarded()) {
            if (onError) onError(AnswerErrors::notJson(answer.status));
            return;
        }
        // The server accepted this token, so a later refusal of it may start a new sign-in again.
        if (unprovenToken_ == sentToken) unprovenToken_.reset();
        if (onJson) onJson(*body, answer);
    };
    client_->send(std::move(request), std::move(handler));
}

// Turns a cursor into the address to ask: none gives the first page, a post ID adds its bound to
// the first page, and anything else is read as a page address. The first address must already have
// a query, since the bound is added with "&". No result means the caller has to stop, as the
// failure is reported from here; otherwise onError is left untouched for the caller to pass on.
std::optional<std::string> MastodonBackend::cursorURL(const std::optional<Cursor>& cursor, const std::string& first,
                                                      Fail& onError) {
    if (!cursor) return first;
    const std::string& opaque = cursor->opaque;
    if (opaque.starts_with(MAX_ID_CURSOR))
        return first + "&max_id=" + value(std::string_view(opaque).substr(MAX_ID_CURSOR.size()));
    // A page address receives the token: only the server's own.
    if (URLOrigin::parse(opaque) && URLOrigin::parse(opaque) == URLOrigin::parse(deps_.settings.server)) return opaque;
    runtime::log::warning("Refused a page address off the server: " + runtime::redactUrl(opaque));
    // Posted, so that onError does not run inside the caller's own call.
    deps_.tasks.post([onError] {
        if (onError) onError(AnswerErrors::badShape("The next page is not on the server."));
    });
    return std::nullopt;
}

void MastodonBackend::following(std::optional<Cursor> cursor, Reply<Page<AccountRef>> onPage, Fail onError) {
    const std::string accountID = signedIn_ ? signedIn_->id : std::string();
    // Reading from the top is a new run of pages. Without this, a reload would meet its own first
    // page again and take it for the end of the list.
    if (!cursor) guards_->following.reset();
    const auto url = cursorURL(cursor, deps_.settings.url("/api/v1/accounts/" + segment(accountID) + "/following?limit=80"),
                               onError);
    if (!url) return;
    get(
        *url,
        [this, url = *url, onPage, onError](const Json& body, runtime::HttpResponse& answer) {
            if (!body.is_array()) {
                if (onError) onError(AnswerErrors::badShape("The follow list is no list."));
                return;
            }
            Page<AccountRef> page{mastodon::accountsFrom(body), std::nullopt, false};
            std::vector<std::string> ids;
            for (const auto& account : page.items) ids.push_back(account.id);
            // Older Pixelfed answers one page for ever: a page met before ends the list.
            if (guards_->following.repeats(url, ids)) {
                // An empty page without an older cursor tells the caller that the list has ended;
                // it is not an error.
                if (onPage) onPage(Page<AccountRef>{});
                return;
            }
            // A link back to a page asked for already ends the list too.
            if (auto older = mastodon::PageLinks::older(url, mastodon::LinkHeader::fromHeaders(answer.headers, url));
                older && !guards_->following.asked(*older))
                page.older = Cursor{*older, *older};
            if (onPage) onPage(std::move(page));
        },
        std::move(onError));
}

// Reads one page for the home, account and tag lists, and may call itself in two cases: the same
// address after a 206, and the next page after one whose posts were all left out. Each case has
// its own counter to bound it, and the caller still gets a single answer.
void MastodonBackend::readPosts(std::string url, List list, int pagesReadPast, int partialTries,
                                Reply<Page<PostRecord>> onPage, Fail onError) {
    auto onJson = [this, url, list, pagesReadPast, partialTries, onPage, onError](const Json& body,
                                                                                 runtime::HttpResponse& answer) {
        if (answer.status == 206) {
            // The server is rebuilding the feed: what it has is not the feed yet.
            if (partialTries < deps_.settings.partialRetries) {
                // With partialRetries at 3, the tries numbered 0, 1 and 2 each wait and read
                // again, and the fourth 206 goes on to the error below.
                client_->after(deps_.settings.partialRetryDelayMs, [this, url, list, pagesReadPast, partialTries, onPage, onError] {
                    readPosts(url, list, pagesReadPast, partialTries + 1, onPage, onError);
                });
                return;
            }
            // 206 is a success status, so call() lets it through and the error has to be put
            // together here.
            ServiceError error;
            error.kind = ServiceError::Kind::Server;
            error.status = 206;
            error.message = "The server is still preparing the feed.";
            error.report = "server 206: " + error.message;
            if (onError) onError(error);
            return;
        }
        if (!body.is_array()) {
            if (onError) onError(AnswerErrors::badShape("The list of posts is no list."));
            return;
        }
        auto entries = mastodon::postsFrom(body);
        // Taken from the whole answer before posts without a picture are dropped, so those count
        // too when pages are compared.
        std::vector<std::string> ids;
        for (const auto& entry : entries) ids.push_back(entry.entryID);
        if (list == List::Home && guards_->home.repeats(url, ids)) {
            if (onPage) onPage(Page<PostRecord>{});
            return;
        }
        Page<PostRecord> page;
        // With no link to older posts, or with one leading back to a home page already asked for,
        // page.older stays empty and the caller has nowhere further to go.
        if (auto older = mastodon::PageLinks::older(url, mastodon::LinkHeader::fromHeaders(answer.headers, url));
            older && !(list == List::Home && guards_->home.asked(*older)))
            page.older = Cursor{*older, *older};
        // Posts without a picture (text, sound) are filed nowhere.
        for (auto& entry : entries)
            if (!entry.id.empty() && mastodon::hasPicture(entry)) page.items.push_back(std::move(entry));
        // A page of such posts alone would read as a list that holds nothing new.
        if (page.items.empty() && !entries.empty() && page.older && pagesReadPast < MAX_PAGES_READ_PAST) {
            // The caller sees one page though several were read, and the 206 tries start again at
            // 0 for the new address. At the limit it gets the empty page with its cursor, so it
            // can still go on from there.
            readPosts(page.older->opaque, list, pagesReadPast + 1, 0, onPage, onError);
            return;
        }
        if (onPage) onPage(std::move(page));
    };
    get(url, std::move(onJson), std::move(onError));
}

void MastodonBackend::homeFeed(std::optional<Cursor> cursor, Reply<Page<PostRecord>> onPage, Fail onError) {
    if (!cursor) guards_->home.reset();
    // Pixelfed sends boosts only when asked to.
    const auto url = cursorURL(cursor, deps_.settings.url("/api/v1/timelines/home?limit=40&include_reblogs=true"), onError);
    if (url) readPosts(*url, List::Home, 0, 0, std::move(onPage), std::move(onError));
}

void MastodonBackend::accountPosts(const std::string& accountID, std::optional<Cursor> cursor,
                                   Reply<Page<PostRecord>> onPage, Fail onError) {
    const auto url = cursorURL(cursor,
                               deps_.settings.url("/api/v1/accounts/" + segment(accountID) +
                                                  "/statuses?only_media=true&exclude_replies=true&exclude_reblogs=true&limit=40"),
                               onError);
    // List::Other leaves the home guard alone, so reading an account's posts does not disturb a
    // home feed that is being paged.
    if (url) readPosts(*url, List::Other, 0, 0, std::move(onPage), std::move(onError));
}

void MastodonBackend::tagPosts(const std::string& tag, std::optional<Cursor> cursor, Reply<Page<PostRecord>> onPage,
                               Fail onError) {
    const auto url = cursorURL(cursor, deps_.settings.url("/api/v1/timelines/tag/" + segment(tag) + "?only_media=true&limit=40"),
                               onError);
    if (url) readPosts(*url, List::Other, 0, 0, std::move(onPage), std::move(onError));
}

void MastodonBackend::searchAccounts(const std::string& query, int limit, Reply<std::vector<AccountRef>> onFound,
                                     Fail onError) {
    // The limit is held between 1 and 40: 100 asks for 40, and 0 asks for 1. With resolve the
    // server also looks up accounts it does not know yet on their own servers.
    const std::string url = deps_.settings.url("/api/v2/search?type=accounts&q=" + value(query) +
                                               "&limit=" + std::to_string(std::clamp(limit, 1, 40)) + "&resolve=true");
    get(
        url,
        [onFound](const Json& body, runtime::HttpResponse&) {
            std::vector<AccountRef> found;
            for (const Json& account : mastodon::json::array(body, "accounts"))
                if (account.is_object()) found.push_back(mastodon::accountFrom(account));
            if (onFound) onFound(std::move(found));
        },
        std::move(onError));
}

void MastodonBackend::account(const std::string& accountID, Reply<AccountInfo> onAccount, Fail onError) {
    get(
        deps_.settings.url("/api/v1/accounts/" + segment(accountID)),
        [onAccount, onError](const Json& body, runtime::HttpResponse&) {
            if (!body.is_object()) {
                if (onError) onError(AnswerErrors::badShape("The account is no object."));
                return;
            }
            if (onAccount) onAccount(mastodon::accountInfoFrom(body));
        },
        std::move(onError));
}

void MastodonBackend::relationship(const std::string& accountID, Reply<Relationship> onRelationship, Fail onError) {
    get(
        deps_.settings.url("/api/v1/accounts/relationships?id%5B%5D=" + value(accountID)),
        [accountID, onRelationship, onError](const Json& body, runtime::HttpResponse&) {
            // The endpoint takes a list of IDs (the encoded "id[]") and answers with a list, so
            // the entry for this account has to be picked out. An answer without one is an error,
            // not an absent relationship.
            auto found = mastodon::relationshipIn(body, accountID);
            if (!found) {
                if (onError) onError(AnswerErrors::badShape("The answer holds no relationship with the account."));
                return;
            }
            if (onRelationship) onRelationship(*found);
        },
        std::move(onError));
}

void MastodonBackend::comments(const std::string& postID, Reply<std::vector<PostRecord>> onComments, Fail onError) {
    get(
        deps_.settings.url("/api/v1/statuses/" + segment(postID) + "/context"),
        [onComments = std::move(onComments)](const Json& body, runtime::HttpResponse&) {
            if (onComments) onComments(mastodon::commentsFrom(body));
        },
        std::move(onError));
}

void MastodonBackend::post(const std::string& postID, Reply<PostRecord> onPost, Fail onError) {
    // The post and its replies are asked for together; the post waits for its replies.
    struct Both {
        std::optional<PostRecord> post;
        std::optional<std::vector<PostRecord>> replies;
        // Set once the post itself cannot be had. It stops a later delivery when the replies still
        // arrive, and a second report of the failure.
        bool failed = false;
        Reply<PostRecord> onPost;
        Fail onError;
        // Called as each half arrives, in either order. The first call finds the other half
        // missing and returns; the second joins them and hands the post over.
        void deliver() {
            if (failed || !post || !replies) return;
            post->latestReplies = std::move(*replies);
            if (onPost) onPost(std::move(*post));
        }
    };
    // Shared by the callbacks of both requests, so it lives until the last of them is gone.
    auto both = std::make_shared<Both>();
    both->onPost = std::move(onPost);
    both->onError = std::move(onError);
    get(
        deps_.settings.url("/api/v1/statuses/" + segment(postID)),
        [both](const Json& body, runtime::HttpResponse&) {
            auto read = mastodon::postFrom(body);
            if (read.id.empty()) {
                both->failed = true;
                if (both->onError) both->onError(AnswerErrors::badShape("The post is no post."));
                return;
            }
            both->post = std::move(read);
            both->deliver();
        },
        [both](const ServiceError& error) {
            // exchange sets the flag and gives its former value, so a failure that was already
            // reported is not reported twice.
            if (std::exchange(both->failed, true)) return;
            if (both->onError) both->onError(error);
        });
    // Without its replies the post is still shown, with none.
    get(
        deps_.settings.url("/api/v1/statuses/" + segment(postID) + "/context"),
        [both](const Json& body, runtime::HttpResponse&) {
            both->replies = mastodon::commentsFrom(body);
            both->deliver();
        },
        [both](const ServiceError&) {
            // An empty list is not the same as no list: deliver() takes the latter to mean that
            // the replies are still on their way.
            both->replies.emplace();
            both->deliver();
        });
}

void MastodonBackend::tag(const std::string& name, Reply<TagInfo> onTag, Fail) {
    // No request is made: the name comes back with nothing else known about the tag. It goes
    // through the queue so that onTag runs after tag() has returned.
    deps_.tasks.post([name, onTag, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired() && onTag) onTag(TagInfo{name, std::nullopt});
    });
}

void MastodonBackend::setLiked(std::shared_ptr<LikeablePhoto> photo, bool like, std::function<void()> onComplete,
                               Fail onError) {
    if (!photo) throw std::invalid_argument("setLiked needs a photo");
    const std::string url =
        deps_.settings.url("/api/v1/statuses/" + segment(photo->mediaID()) + (like ? "/favourite" : "/unfavourite"));
    call(
        {"POST", url, {}, true},
        [weakPhoto = std::weak_ptr<LikeablePhoto>(photo), like, onComplete](const Json& body, runtime::HttpResponse&) {
            // Favouriting is idempotent: the answer says how things stand.
            const PostRecord answered = mastodon::postFrom(body);
            // The photo is held weakly, so a request does not keep it alive; onComplete is called
            // even when it is gone. Where the answer does not say whether the post is liked, the
            // state asked for is taken, and a negative count becomes 0.
            if (auto photo = weakPhoto.lock())
                photo->likeConfirmed(answered.likedByMe.value_or(like), std::max(0, answered.likes));
            if (onComplete) onComplete();
        },
        std::move(onError));
}

void MastodonBackend::changeUserFollowState(std::shared_ptr<FollowableUser> user, std::function<void()> onComplete,
                                            std::function<void()> onError) {
    if (!user) throw std::invalid_argument("changeUserFollowState needs a user");
    // No value means that there is no change to start: nothing is sent and neither callback is
    // called. True follows, false unfollows.
    const auto action = user->beginFollowStateChange();
    if (!action) return;
    std::weak_ptr<FollowableUser> weakUser = user;
    const std::string url =
        deps_.settings.url("/api/v1/accounts/" + segment(user->followID()) + (*action ? "/follow" : "/unfollow"));
    call(
        {"POST", url, {}, true},
        [this, weakUser, onComplete](const Json& body, runtime::HttpResponse&) {
            // Locked and remote accounts stay requested until they answer.
            if (auto user = weakUser.lock()) user->followStateChanged(*this, mastodon::relationshipFrom(body));
            if (onComplete) onComplete();
        },
        [this, weakUser, onError](const ServiceError& error) {
            // The user object is told before the caller and is given the error itself; the
            // caller's onError takes no argument.
            if (auto user = weakUser.lock()) user->followStateChangeFailed(*this, error);
            if (onError) onError();
        });
}

// --- session --------------------------------------------------------------------------------------

void MastodonBackend::login() {
    // With no server yet, the user is asked for one and the choice leads back here. With no way to
    // ask, the sign-in fails at once.
    if (deps_.settings.server.empty()) {
        if (deps_.chooseServer) {
            chooseServer();
        } else {
            signInFailed(signInError("No server to sign in to."));
        }
        return;
    }
    // A stored token spares the user the web view, but still has to pass requestSelf. If the
    // server refuses it, relogin() deletes it and comes back here, this time to go on to
    // authorize().
    if (auto stored = deps_.store.getItem(key(TOKEN_KEY)); stored && !stored->empty()) {
        token_ = std::move(*stored);
        requestSelf();
        return;
    }
    withApp([this](const App& app) { authorize(app); });
}

// Gives a registration only when it is complete and was made for the present redirect address.
// Without one, withApp() registers anew and logout() has nothing to revoke with.
std::optional<MastodonBackend::App> MastodonBackend::storedApp() const {
    const auto stored = deps_.store.getItem(key(CLIENT_KEY));
    if (!stored) return std::nullopt;
    const Json app = safejson::parse(*stored);
    App read{safejson::text(app, "client_id"), safejson::text(app, "client_secret")};
    // Registered for another redirect address: that registration does not fit.
    if (read.clientID.empty() || read.clientSecret.empty() ||
        safejson::text(app, "redirect_uri") != deps_.settings.redirectURL)
        return std::nullopt;
    return read;
}

void MastodonBackend::withApp(std::function<void(const App&)> then) {
    // With a stored registration the next step runs at once, inside this call; otherwise it waits
    // for the server's answer. If registering fails it does not run at all, and signInFailed()
    // ends the sign-in.
    if (auto app = storedApp()) {
        then(*app);
        return;
    }
    const runtime::HttpFields form{{"client_name", std::string(MastodonSettings::CLIENT_NAME)},
                                   {"redirect_uris", deps_.settings.redirectURL},
                                   {"scopes", std::string(MastodonSettings::SCOPES)}};
    call(
        {"POST", deps_.settings.url("/api/v1/apps"), form, false},
        [this, then](const Json& body, runtime::HttpResponse&) {
            App app{mastodon::json::text(body, "client_id"), mastodon::json::text(body, "client_secret")};
            if (app.clientID.empty() || app.clientSecret.empty()) {
                signInFailed(signInError("The server did not register the app."));
                return;
            }
            // The redirect address is kept with the registration so that storedApp() can notice
            // when the setting has changed.
            const Json stored{{"client_id", app.clientID},
                              {"client_secret", app.clientSecret},
                              {"redirect_uri", deps_.settings.redirectURL}};
            if (!deps_.store.setItem(key(CLIENT_KEY), stored.dump()))
                runtime::log::warning("The app's registration could not be stored; the next start registers again");
            then(app);
        },
        [this](const ServiceError& error) { signInFailed(error); });
}

void MastodonBackend::authorize(const App& app) {
    // The page's address carries only the challenge. The verifier stays here until exchange()
    // sends it, so that a code alone does not buy a token.
    auto pkce = mastodon::Pkce::generate();
    auto state = std::make_shared<mastodon::OAuthState>(mastodon::OAuthState::generate());
    const std::string url = state->authorizeURL(deps_.settings.server, app.clientID, deps_.settings.redirectURL,
                                                MastodonSettings::SCOPES, pkce.challenge);
    showPage(url, [this, app, state, verifier = pkce.verifier](runtime::LocationChangeEvent& event) {
        const auto redirect = state->readRedirect(event.location, deps_.settings.redirectURL);
        using Outcome = mastodon::AuthorizationRedirect::Outcome;
        // The view reports each page it is about to open. The server's own sign-in pages are let
        // through; only the redirect is held back.
        if (redirect.outcome == Outcome::NotRedirect) return;
        // The redirect is only read, never loaded: it carries the code.
        event.preventDefault();
        switch (redirect.outcome) {
        case Outcome::Code:
            // Hidden, not disposed of: exchange() disposes of the view once the server has
            // answered.
            hideWebView();
            exchange(app, redirect.code, verifier);
            return;
        case Outcome::Refused:
            // As the user said no: the server's page again, to sign in as someone else or leave.
            authorize(app);
            return;
        default:
            disposeWebView();
            signInFailed(signInError(redirect.message));
            return;
        }
    });
}

void MastodonBackend::exchange(const App& app, const std::string& code, const std::string& verifier) {
    // OAuth wants the same redirect address here as in the authorization request, or the server
    // rejects the code.
    const runtime::HttpFields form{{"grant_type", "authorization_code"},
                                   {"code", code},
                                   {"client_id", app.clientID},
                                   {"client_secret", app.clientSecret},
                                   {"redirect_uri", deps_.settings.redirectURL},
                                   {"code_verifier", verifier},
                                   {"scope", std::string(MastodonSettings::SCOPES)}};
    call(
        {"POST", deps_.settings.url("/oauth/token"), form, false},
        [this](const Json& body, runtime::HttpResponse&) {
            const std::string token = mastodon::json::text(body, "access_token");
            // The view goes first whether or not there is a token, so no listener told of the
            // outcome finds it still open.
            disposeWebView();
            if (token.empty()) {
                signInFailed(signInError("The server gave no token."));
                return;
            }
            token_ = token;
            // Only a token that follows a refusal is marked unproven. If it is refused before any
            // request has passed with it, call() reports an error instead of asking the user to
            // sign in yet again.
            if (std::exchange(afterRefusal_, false)) unprovenToken_ = token;
            if (!deps_.store.setItem(key(TOKEN_KEY), token))
                runtime::log::warning("The token could not be stored; the next start asks to sign in again");
            requestSelf();
        },
        [this](const ServiceError& error) {
            disposeWebView();
            // The server no longer knows the registration: the next sign-in registers again.
            if (error.status == 401) deps_.store.removeItem(key(CLIENT_KEY));
            signInFailed(error);
        });
}

void MastodonBackend::requestSelf() {
    // Remembers which token this question is about. An answer, good or bad, that arrives when
    // token_ has changed says nothing about the present session and is dropped.
    const std::string sentWith = token_.value_or("");
    CallOptions options;
    options.ofSignIn = true;
    call(
        {"GET", deps_.settings.url("/api/v1/accounts/verify_credentials"), {}, true},
        [this, sentWith](const Json& body, runtime::HttpResponse&) {
            // A sign-out, or a newer sign-in, came in meanwhile.
            if (token_.value_or("") != sentWith) return;
            AccountRef account = mastodon::accountFrom(body);
            if (account.id.empty()) {
                signInFailed(signInError("The server did not say who signed in."));
                return;
            }
            deps_.store.setItem(key(ACCOUNT_KEY), account.id);
            // The account is set and relogging_ cleared before the event, so listeners see a
            // finished sign-in, and a refusal from here on can start a new one.
            signedIn_ = std::move(account);
            relogging_ = false;
            dispatchEventWith(LOGGED_IN);
            auto waiting = std::move(waiters_);
            waiters_.clear();
            // These go through call() with resent already set: one that is refused again fails
            // instead of joining the queue a second time.
            for (auto& waiter : waiting) waiter.resend();
        },
        [this, sentWith](const ServiceError& error) {
            if (token_.value_or("") != sentWith) return;
            signInFailed(error);
        },
        options);
}

// Where failed sign-ins end. The flags are cleared before the waiters hear of it, so a request
// they send may start another sign-in. The token stays stored, so after a mere network failure the
// next login() can try it again.
void MastodonBackend::signInFailed(const ServiceError& error) {
    relogging_ = false;
    afterRefusal_ = false;
    auto waiting = std::move(waiters_);
    waiters_.clear();
    for (auto& waiter : waiting)
        if (waiter.onError) waiter.onError(error);
    ServiceErrorEvent notice(SERVICE_ERROR, error);
    dispatchEvent(notice);
}

void MastodonBackend::relogin() {
    // Several requests are often refused together. The first starts the sign-in; the others only
    // wait for it.
    if (relogging_) return;
    relogging_ = true;
    afterRefusal_ = true;
    // Has to come before login(), which would otherwise find the refused token in the store and
    // try it once more.
    forgetToken();
    login();
}

// Leaves the stored account ID in place; logout() removes that itself.
void MastodonBackend::forgetToken() {
    deps_.store.removeItem(key(TOKEN_KEY));
    token_.reset();
    signedIn_.reset();
}

void MastodonBackend::logout(std::function<void()> onComplete) {
    // Both are read before anything is forgotten, because the revoke request below needs them.
    const auto token = token_;
    const auto app = storedApp();
    forgetToken();
    deps_.store.removeItem(key(ACCOUNT_KEY));
    unprovenToken_.reset();
    disposeWebView();
    // Where the user chooses servers, signing out lets this one go: the next sign-in asks again.
    auto done = [this, alive = std::weak_ptr<bool>(alive_), onComplete](auto&&...) {
        // Nothing is switched if the server has been changed already, or if there is no choice to
        // go back to.
        if (!alive.expired() && deps_.chooseServer && !deps_.settings.server.empty()) {
            useServer("");
            dispatchEventWith(SERVER_LEFT);
        }
        if (onComplete) onComplete();
    };
    // Without a token or a registration there is nothing to revoke. onComplete is still posted, so
    // it comes after logout() has returned.
    if (!token || token->empty() || !app) {
        deps_.tasks.post(done);
        return;
    }
    // Pixelfed has no revoke: a 404 or 405 there ends the sign-out as well as a success.
    call({"POST", deps_.settings.url("/oauth/revoke"),
          {{"client_id", app->clientID}, {"client_secret", app->clientSecret}, {"token", *token}}, false},
         [done](const Json&, runtime::HttpResponse&) { done(); },
         [done](const ServiceError& error) {
             // A failed revoke is only logged: the token is already gone from memory and store, so
             // the user is signed out either way.
             if (error.status != 404 && error.status != 405)
                 runtime::log::warning("The server did not revoke the token: " + error.report);
             done();
         });
}

// --- web view -------------------------------------------------------------------------------------

void MastodonBackend::showPage(const std::string& url, std::function<void(runtime::LocationChangeEvent&)> onLocation) {
    // There is at most one view: showing a new page, as after a refused authorization, first
    // closes the former one.
    disposeWebView();
    if (!deps_.createWebView) {
        signInFailed(signInError("There is no web view to sign in with."));
        return;
    }
    webView_ = deps_.createWebView();
    auto* view = webView_.get();
    // The subscriptions are kept together so that disposeWebView() can end them all at once.
    webViewSubscriptions_ += view->addEventListener<runtime::LocationChangeEvent>(
        runtime::WebView::LOCATION_CHANGING, [onLocation](runtime::LocationChangeEvent& event) {
            // Without the query: the redirect's carries the authorization code.
            runtime::log::debug("Web view going to " + event.location.substr(0, event.location.find_first_of("?#")));
            onLocation(event);
        });
    webViewSubscriptions_ += view->addEventListener(runtime::WebView::COMPLETE, [this] { onPageLoaded(); });
    webViewSubscriptions_ += view->addEventListener<runtime::ErrorEvent>(
        runtime::WebView::ERROR, [this](runtime::ErrorEvent& failure) {
            hideWebView();
            // A page that fails when the user is already signed in is hidden and otherwise
            // ignored.
            if (isLoggedIn()) return;
            ServiceError error;
            error.kind = ServiceError::Kind::Network;
            error.message = failure.text;
            error.report = "webView: " + failure.text;
            signInFailed(error);
        });
    // The listeners are in place before loading starts, so the first location change is not
    // missed.
    view->attach();
    view->load(url);
}

void MastodonBackend::onPageLoaded() {
    auto* view = webView_.get();
    // The view may have been hidden while its page was loading, as when the code has just been
    // read. Showing the bar then would leave it on screen with no page.
    if (!view || !view->isAttached()) return;
    const auto stage = deps_.stageSize ? deps_.stageSize() : runtime::Point{540, 960};
    auto& bar = closeBar();
    bar.show(stage.x, stage.y);
    // The page ends where the bar begins: on the default stage of 540 by 960, with a bar whose top
    // is at 900, the last two values are 540 and 900.
    view->setViewport({0, 0, stage.x, bar.top()});
}

// Takes the view off the screen but keeps it, and does no harm when there is none.
void MastodonBackend::hideWebView() {
    if (webView_) webView_->detach();
    closeBar().hide();
}

void MastodonBackend::disposeWebView() {
    // Ended first, so that detaching and disposing of the view send no notices back here.
    webViewSubscriptions_.clear();
    if (!webView_) return;
    hideWebView();
    webView_->dispose();
    // Often called from one of the view's own notices: it is released once that has returned.
    deps_.tasks.post([view = std::move(webView_)] {});
    webView_.reset();
}

void MastodonBackend::closeWebViewByUser() {
    disposeWebView();
    // A first sign-in left where the user chooses servers: back to the choice.
    if (deps_.chooseServer && !relogging_ && !isLoggedIn() && !deps_.settings.server.empty()) {
        useServer("");
        login();
        return;
    }
    // Both flags are cleared so that the next refused request can open the sign-in again.
    relogging_ = false;
    afterRefusal_ = false;
    // The requests that waited for a new sign-in will not get one.
    ServiceError error;
    error.kind = ServiceError::Kind::TokenRejected;
    error.message = "The sign-in was closed.";
    error.report = "tokenRejected: " + error.message;
    auto waiting = std::move(waiters_);
    waiters_.clear();
    for (auto& waiter : waiting)
        if (waiter.onError) waiter.onError(error);
    // Closing the page is the user's choice, so it is announced by an event of its own and not as
    // a service error.
    dispatchEventWith(WEB_VIEW_CLOSED);
}

}  // namespace halvane
