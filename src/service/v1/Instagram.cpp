/*
 * Signs a user in to the photo service through its web pages and carries out the app's requests
 * over its JSON API. A token comes from the encrypted store or from the redirect that ends the
 * sign-in page; with it the user's own record is requested, and the session counts as logged in
 * only when that record arrives. Back-end calls turn their typed callbacks into a pair of loader
 * handlers and pass them down to startRequest, which registers a loader in Impl and starts it. The
 * web view, the loader list and the re-login marks are shared state in Impl, changed from event
 * callbacks, so the order of steps matters. initInstance must run before instance() is used.
 */
#include "service/v1/Instagram.h"

#include "runtime/core/AppContext.h"
#include "runtime/core/Log.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/net/HttpEvents.h"
#include "runtime/net/HttpLoader.h"
#include "runtime/net/UrlEncoding.h"
#include "runtime/store/EncryptedLocalStore.h"
#include "runtime/web/WebView.h"
#include "service/IdOrder.h"
#include "service/SafeJson.h"
#include "service/WebViewCloseBar.h"
#include "service/v1/EventWithError.h"
#include "service/v1/WireRecords.h"

#include <algorithm>
#include <stdexcept>

namespace halvane {

namespace {

// Whatever follows this mark, up to the end of the redirect address, is taken as the token.
constexpr std::string_view ACCESS_TOKEN_MARK = "access_token=";

using Fields = InstagramURLLoader::Fields;
// Paired with a field name, this marks where the token belongs without giving its value, so the
// requests built below never copy accessToken into their fields.
const std::optional<std::string> TOKEN = std::nullopt;

// A failure notice that outlives its dispatch, for EventWithError.
std::shared_ptr<runtime::Event> keep(runtime::Event& failure) {
    // Each cast copies the concrete type, because a copy made through the base class would lose
    // the details of that kind of failure.
    if (auto* io = dynamic_cast<runtime::IOErrorEvent*>(&failure)) return std::make_shared<runtime::IOErrorEvent>(*io);
    if (auto* answer = dynamic_cast<InstagramAnswerErrorEvent*>(&failure))
        return std::make_shared<InstagramAnswerErrorEvent>(*answer);
    if (auto* web = dynamic_cast<runtime::ErrorEvent*>(&failure)) return std::make_shared<runtime::ErrorEvent>(*web);
    // A kind not tested above keeps only its type.
    return std::make_shared<runtime::Event>(failure.type());
}

// The session's failure notice: the underlying one, and what it means.
void dispatchFailure(runtime::EventDispatcher& client, runtime::Event& failure) {
    // The notice holds a shared pointer while `failure` is only borrowed from the caller, hence
    // the copy made by keep.
    EventWithError notice(Instagram::INSTAGRAM_ERROR, keep(failure), v1::errorFrom(failure));
    client.dispatchEvent(notice);
}

}  // namespace

// State behind the session. The client, store and task queue in `deps` are references, so they
// must outlive the session, its destructor included.
struct Instagram::Impl {
    explicit Impl(InstagramDependencies d) : deps(std::move(d)) {}

    InstagramDependencies deps;
    // Holds each registered loader until releaseLoader takes it out; requestsInFlight is the size
    // of this list.
    std::vector<std::shared_ptr<InstagramURLLoader>> loaders;
    // Null when no page has been shown since the last disposeWebView. A view that is merely hidden
    // is still held here.
    std::shared_ptr<runtime::WebView> webView;
    // Cleared before the view is disposed, so that a discarded page can no longer call into the
    // session.
    runtime::SubscriptionBag webViewSubscriptions;
    // Set when a rejected token forces a new sign-in, and cleared by the next token that
    // onLoginLocation receives.
    bool reloggingAfterRejection = false;
    std::optional<std::string> unprovenReloginToken;  // given by that re-login, not yet accepted
};

// --- instance -------------------------------------------------------------------------------------

Instagram& Instagram::instance() {
    // A missing session is a programming error and throws; code that can run without one asks
    // hasInstance first.
    auto* instagram = runtime::AppContext::current().find<Instagram>();
    if (!instagram) throw std::logic_error("Instagram::initInstance has not run");
    return *instagram;
}

// The old session goes before the new one is built. Its destructor clears the close bar's onClick,
// so with a bar shared by both, the other order would wipe out the handler the new constructor had
// just set.
void Instagram::initInstance(InstagramDependencies deps) {
    resetInstance();
    runtime::AppContext::current().set(std::make_shared<Instagram>(std::move(deps)));
}

void Instagram::resetInstance() { runtime::AppContext::current().erase<Instagram>(); }
bool Instagram::hasInstance() { return runtime::AppContext::current().find<Instagram>() != nullptr; }

// Throws std::invalid_argument when the settings do not validate, before any callback is
// installed.
Instagram::Instagram(InstagramDependencies deps) : impl_(std::make_unique<Impl>(std::move(deps))) {
    if (auto error = impl_->deps.settings.validationError()) throw std::invalid_argument(*error);
    // From here on the bar is never null, which is why closeBar() and the destructor dereference
    // it without a test.
    if (!impl_->deps.closeBar) impl_->deps.closeBar = std::make_shared<WebViewCloseBar>();
    // The bar is shared and may outlive the session, so the destructor has to take back this
    // handler with its raw `this`.
    impl_->deps.closeBar->onClick = [this] { closeWebViewByUser(); };
}

// The click handler goes first, then the view. disposeWebView posts a last task, so the task queue
// must still exist at this point.
Instagram::~Instagram() {
    impl_->deps.closeBar->onClick = nullptr;
    disposeWebView();
}

const InstagramSettings& Instagram::settings() const { return impl_->deps.settings; }
WebViewCloseBar& Instagram::closeBar() { return *impl_->deps.closeBar; }
runtime::WebView* Instagram::webView() const { return impl_->webView.get(); }

// --- session --------------------------------------------------------------------------------------

void Instagram::login() {
    // A stored token skips the web page but is still checked by requestSelf. It is not marked as
    // unproven, so its rejection may lead to a new sign-in.
    if (auto stored = impl_->deps.store.getItem(ACCESS_TOKEN_KEY)) {
        accessToken = std::move(*stored);
        requestSelf();
        return;
    }
    const auto& s = settings();
    // redirect_uri goes unencoded and scope with its '+' separators: the service's form of this address.
    const std::string url = s.webURL("/oauth/authorize/") + "?client_id=" + s.clientID + "&redirect_uri=" +
                            s.redirectURL + "&response_type=token&scope=comments+relationships+likes";
    showPage(
        url, [this](runtime::LocationChangeEvent& event) { onLoginLocation(event); },
        [this](runtime::Event& error) {
            // A page can still fail after the user's record has arrived; by then the sign-in has
            // succeeded and the failure is of no interest.
            if (!isLoggedIn()) dispatchFailure(*this, error);
        });
}

// Runs for every address the sign-in page is about to open. Addresses that do not begin with the
// redirect address are part of the sign-in and pass untouched.
void Instagram::onLoginLocation(runtime::LocationChangeEvent& event) {
    const std::string& location = event.location;
    if (!location.starts_with(settings().redirectURL)) return;
    // The redirect address is only recognised, never loaded: it carries the token.
    event.preventDefault();
    // For an address ending in "access_token=12.ab" the mark is 13 characters long, and the rest,
    // "12.ab", is the token. Without the mark, or with nothing after it, the token is empty and
    // counts as a refusal.
    const auto mark = location.find(ACCESS_TOKEN_MARK);
    const std::string token = mark == std::string::npos ? std::string() : location.substr(mark + ACCESS_TOKEN_MARK.size());
    if (token.empty()) {
        // Refused, or the service gave an error: sign out and show the sign-in page again.
        logoutAndLogin();
        return;
    }
    // Only hidden, since this runs inside one of the view's own notices; the object stays until
    // the next showPage, a close by the user or the destructor.
    hideWebView();
    accessToken = token;
    // The exchange uses up the mark, so only the first token after a rejection counts as unproven.
    // A refused sign-in returns earlier and leaves the mark set for the next round.
    if (std::exchange(impl_->reloggingAfterRejection, false)) impl_->unprovenReloginToken = token;
    // A failed write does not end the login: the token in memory serves this session.
    if (!impl_->deps.store.setItem(ACCESS_TOKEN_KEY, token))
        runtime::log::warning("The access token could not be stored; the next start asks for a login again");
    requestSelf();
}

// Asks for the user the current token belongs to, which both proves the token and completes the
// login. accessToken must be set before the call.
void Instagram::requestSelf() {
    // Remembers the token of this request so that a late answer can be recognised. If it went out
    // with "A" and a logout has since cleared the token, "" differs from "A" and the answer is
    // dropped.
    const std::string sentWith = accessToken.value_or("");
    auto onComplete = [this, sentWith](InstagramURLLoader& loader) {
        // A logout, or a newer login, came in meanwhile.
        if (accessToken.value_or("") != sentWith) return;
        const nlohmann::json* data = v1::dataObject(loader.data);
        // An answer without a user object is reported as a failure, and loggedInAccount stays as
        // it was.
        if (!data) {
            InstagramAnswerErrorEvent failure(InstagramAnswerErrorEvent::BAD_ANSWER, "The answer has no user.");
            dispatchFailure(*this, failure);
            return;
        }
        // Set before the event goes out, so that listeners to LOGGED_IN already find isLoggedIn()
        // true and a session key.
        loggedInAccount = v1::accountFrom(*data);
        dispatchEventWith(LOGGED_IN);
    };
    auto onError = [this](InstagramURLLoader&, runtime::Event& failure) { dispatchFailure(*this, failure); };
    // The members are method, address, a flag that is true only for a complete next-page address,
    // query fields and body fields. GET and DELETE requests in this class use the fourth member,
    // POST requests the fifth.
    InstagramURLLoader::Request request{"GET", settings().apiURL("/v1/users/self/"), false, {{"access_token", TOKEN}}, {}};
    // After a re-login the new login has asked for the user itself.
    request.resendAfterRelogin = false;
    startRequest(std::move(request), std::move(onComplete), std::move(onError));
}

// Forgets the local session at once, then ends the service's own session through its logout page.
// `onComplete` runs only when that page moves on; if the page fails, INSTAGRAM_ERROR is dispatched
// instead.
void Instagram::logout(std::function<void()> onComplete) {
    // Token and account go before the page is shown, so an answer to an earlier requestSelf no
    // longer matches and cannot log the user in again.
    impl_->deps.store.removeItem(ACCESS_TOKEN_KEY);
    accessToken.reset();
    loggedInAccount.reset();
    // Shared because the callback is copied into the view's listener; every copy must see the same
    // flag.
    auto done = std::make_shared<bool>(false);
    showPage(
        settings().webURL("/accounts/logout/"),
        [done, onComplete = std::move(onComplete)](runtime::LocationChangeEvent& event) {
            // The logout page sends the browser on: the service's session has ended.
            event.preventDefault();
            // The page may report several location changes. Each is stopped, but only the first
            // completes the logout; otherwise logoutAndLogin could open the sign-in page twice.
            if (std::exchange(*done, true)) return;
            if (onComplete) onComplete();
        },
        [this](runtime::Event& error) { dispatchFailure(*this, error); });
}

void Instagram::logoutAndLogin() {
    // login() finds no stored token, as logout has removed it, and therefore shows the sign-in
    // page. It waits for the logout page to move on because both use the single web view.
    logout([this] { login(); });
}

// Depends on the account, not the token: between receiving a token and the answer to requestSelf
// this is still false.
bool Instagram::isLoggedIn() const { return loggedInAccount.has_value(); }

// With the API host H and the user id 42 the key is "H|42", so equal ids on two hosts give
// different keys.
std::string Instagram::sessionKey() const {
    if (!loggedInAccount) return {};
    return settings().apiHost + "|" + loggedInAccount->id;
}

bool Instagram::isNewer(std::string_view a, std::string_view b) const { return idorder::newerByLeadingDigits(a, b); }

// Forgets the unproven token, so that even its rejection may start another sign-in.
void Instagram::allowRelogin() { impl_->unprovenReloginToken.reset(); }

void Instagram::reloginAfterRejection() {
    // Set before the sign-in starts, since onLoginLocation reads it to mark the token that comes
    // out of it.
    impl_->reloggingAfterRejection = true;
    logoutAndLogin();
}

// With "B" unproven, a rejection of "B" gives false and one of "A" gives true. When no token is
// unproven, the empty optional differs from every string and the answer is true.
bool Instagram::mayReloginAfterRejectionOf(const std::string& token) const {
    return impl_->unprovenReloginToken != token;
}

// Only the matching token is cleared: a late success with an older token proves nothing about the
// new one.
void Instagram::noteAccepted(const std::string& token) {
    if (impl_->unprovenReloginToken == token) impl_->unprovenReloginToken.reset();
}

// --- web view -------------------------------------------------------------------------------------

void Instagram::showPage(const std::string& url, std::function<void(runtime::LocationChangeEvent&)> onLocation,
                         std::function<void(runtime::Event&)> onError) {
    // One page at a time: the previous view loses its listeners and is disposed before the next is
    // made, so its late notices cannot reach the new page's handlers.
    disposeWebView();
    auto& impl = *impl_;
    impl.webView = impl.deps.createWebView();
    auto* view = impl.webView.get();
    // Every system is given the notice before the location changes, so the redirect with the token
    // is stopped before it is requested.
    impl.webViewSubscriptions += view->addEventListener<runtime::LocationChangeEvent>(
        runtime::WebView::LOCATION_CHANGING, [onLocation](runtime::LocationChangeEvent& event) {
            // The address may hold the token, so it passes through redactUrl before it is logged.
            runtime::log::debug("Web view going to " + runtime::redactUrl(event.location));
            onLocation(event);
        });
    impl.webViewSubscriptions += view->addEventListener(runtime::WebView::COMPLETE, [this] { onPageLoaded(); });
    impl.webViewSubscriptions += view->addEventListener(runtime::WebView::ERROR, [this, onError](runtime::Event& error) {
        // Hidden before the handler runs, because the handler's listeners may show a new page,
        // which a later hide would take down.
        hideWebView();
        onError(error);
    });
    // The listeners are in place before the view is attached and loads, so the first location
    // change is not missed.
    view->attach();
    view->load(url);
}

void Instagram::onPageLoaded() {
    auto* view = impl_->webView.get();
    // A page can finish loading after hideWebView has detached it, for example once the token has
    // been taken; the close bar must not appear then.
    if (!view || !view->isAttached()) return;
    const auto stage = impl_->deps.stageSize ? impl_->deps.stageSize() : runtime::Point{540, 960};
    auto& bar = closeBar();
    // The bar is laid out first because the viewport ends at its top edge. On a 540 x 960 stage
    // with the bar's top at 900, the page gets 540 x 900.
    bar.show(stage.x, stage.y);
    view->setViewport({0, 0, stage.x, bar.top()});
}

// Detaches the view but keeps the object and its listeners. It also works without a view, and then
// only hides the bar.
void Instagram::hideWebView() {
    if (impl_->webView) impl_->webView->detach();
    closeBar().hide();
}

// Ends the current page for good; without a view it only clears the subscriptions. Those go first,
// so detaching and disposing cannot set off the page's handlers.
void Instagram::disposeWebView() {
    auto& impl = *impl_;
    impl.webViewSubscriptions.clear();
    if (!impl.webView) return;
    hideWebView();
    impl.webView->dispose();
    // Often called from one of the view's own notices: it is released once that has returned.
    impl.deps.tasks.post([view = std::move(impl.webView)] {});
}

void Instagram::closeWebViewByUser() {
    // Nothing the page does afterwards may reach the session.
    disposeWebView();
    // Sent last, so a listener that calls login() gets a fresh page that nothing here disposes
    // afterwards.
    dispatchEventWith(INSTAGRAM_WEB_VIEW_CLOSED);
}

// --- requests -------------------------------------------------------------------------------------

std::shared_ptr<InstagramURLLoader> Instagram::newLoader(InstagramCompleteHandler onComplete,
                                                        InstagramErrorHandler onError) {
    // Creates and registers a loader without starting it, so that loadUserFollows can also use it
    // to report a refusal.
    auto loader = std::make_shared<InstagramURLLoader>(*this, impl_->deps.httpClient);
    loader->setHandlers(std::move(onComplete), std::move(onError));
    impl_->loaders.push_back(loader);
    return loader;
}

std::shared_ptr<InstagramURLLoader> Instagram::startRequest(InstagramURLLoader::Request request,
                                                           InstagramCompleteHandler onComplete,
                                                           InstagramErrorHandler onError) {
    // The loader is in the list before load() runs, so it is already owned and can be found by
    // releaseLoader however early it finishes.
    auto loader = newLoader(std::move(onComplete), std::move(onError));
    loader->load(std::move(request));
    return loader;
}

// Finds the loader by its address; one that is not, or no longer, in the list is ignored.
void Instagram::releaseLoader(const InstagramURLLoader* loader) {
    auto& loaders = impl_->loaders;
    const auto found = std::find_if(loaders.begin(), loaders.end(), [loader](const auto& held) { return held.get() == loader; });
    if (found == loaders.end()) return;
    // Let go after the answers already waiting: freeing a page's decoded body takes a while, and the
    // requests those answers start should not wait for it.
    impl_->deps.tasks.post([held = std::move(*found)] {});
    // Removing the emptied slot now makes requestsInFlight fall immediately, although the loader
    // itself lives until the posted task is gone.
    loaders.erase(found);
}

std::size_t Instagram::requestsInFlight() const { return impl_->loaders.size(); }

// Counting starts at zero: in {"/v1/media/", id, "/likes"} only `id` is encoded. Callers must keep
// literals and identifiers alternating, since two literals in a row would get the second one
// encoded.
std::string Instagram::apiPath(std::initializer_list<std::string_view> parts) const {
    // Literal parts are written as they are; the odd ones (identifiers, tag names) are encoded.
    std::string path;
    bool literal = true;
    for (auto part : parts) {
        path += literal ? std::string(part) : runtime::encodePathSegment(part);
        literal = !literal;
    }
    return settings().apiURL(path);
}

void Instagram::loadUserFollows(InstagramCompleteHandler onComplete, InstagramErrorHandler onError,
                                std::optional<std::string> paginationNextURL) {
    if (paginationNextURL) {
        // The address carries the token: it may only go back to the API host.
        const auto origin = URLOrigin::parse(*paginationNextURL);
        // A parse failure is tested by itself, because two addresses that both fail to parse would
        // otherwise compare as equal and be let through.
        if (!origin || origin != URLOrigin::parse(settings().apiHost)) {
            runtime::log::warning("Refused a next-page address off the API host: " +
                                  runtime::redactUrl(*paginationNextURL));
            // The refusal goes to a loader holding the caller's handlers rather than being thrown,
            // and no request is started.
            newLoader(std::move(onComplete), std::move(onError))
                ->refuse("The next-page address is not on the service's API host.", impl_->deps.tasks);
            return;
        }
        // The address goes out whole, with no fields added, as its query is already complete.
        startRequest({"GET", *paginationNextURL, true, {}, {}}, std::move(onComplete), std::move(onError));
        return;
    }
    const std::string userID = loggedInAccount ? loggedInAccount->id : std::string();
    startRequest({"GET", apiPath({"/v1/users/", userID, "/follows"}), false, {{"access_token", TOKEN}}, {}},
                 std::move(onComplete), std::move(onError));
}

// Common to user and tag lists: "cat" with isTag set gives /v1/tags/cat/media/recent/, otherwise
// /v1/users/cat/media/recent/. Without `maxMediaID` the list starts at its first page.
void Instagram::loadPhotos(const std::string& id, bool isTag, InstagramCompleteHandler onComplete,
                           InstagramErrorHandler onError, std::optional<std::string> maxMediaID, int maxPhotosCount) {
    Fields query{{"access_token", TOKEN}};
    if (maxMediaID) query.emplace_back("max_id", *maxMediaID);
    // Zero or less means no wish, and the page size is left to the service.
    if (maxPhotosCount > 0) query.emplace_back("count", std::to_string(maxPhotosCount));
    const auto url = isTag ? apiPath({"/v1/tags/", id, "/media/recent/"}) : apiPath({"/v1/users/", id, "/media/recent/"});
    startRequest({"GET", url, false, std::move(query), {}}, std::move(onComplete), std::move(onError));
}

void Instagram::loadUserPhotos(const std::string& id, InstagramCompleteHandler onComplete,
                               InstagramErrorHandler onError, std::optional<std::string> maxMediaID,
                               int maxPhotosCount) {
    loadPhotos(id, false, std::move(onComplete), std::move(onError), std::move(maxMediaID), maxPhotosCount);
}

void Instagram::loadTagPhotos(const std::string& id, InstagramCompleteHandler onComplete,
                              InstagramErrorHandler onError, std::optional<std::string> maxMediaID,
                              int maxPhotosCount) {
    loadPhotos(id, true, std::move(onComplete), std::move(onError), std::move(maxMediaID), maxPhotosCount);
}

void Instagram::loadUserFeed(InstagramCompleteHandler onComplete, InstagramErrorHandler onError,
                             std::optional<std::string> maxMediaID) {
    Fields query{{"access_token", TOKEN}};
    if (maxMediaID) query.emplace_back("max_id", *maxMediaID);
    startRequest({"GET", settings().apiURL("/v1/users/self/feed"), false, std::move(query), {}},
                 std::move(onComplete), std::move(onError));
}

void Instagram::searchUsers(const std::string& queryString, int count, InstagramCompleteHandler onComplete,
                            InstagramErrorHandler onError) {
    startRequest({"GET", settings().apiURL("/v1/users/search"), false,
                  {{"q", queryString}, {"count", std::to_string(count)}, {"access_token", TOKEN}}, {}},
                 std::move(onComplete), std::move(onError));
}

void Instagram::loadUserDetails(const std::string& userID, InstagramCompleteHandler onComplete,
                                InstagramErrorHandler onError) {
    startRequest({"GET", apiPath({"/v1/users/", userID, "/"}), false, {{"access_token", TOKEN}}, {}},
                 std::move(onComplete), std::move(onError));
}

void Instagram::loadRelationshipWithUser(const std::string& userID, InstagramCompleteHandler onComplete,
                                         InstagramErrorHandler onError) {
    startRequest({"GET", apiPath({"/v1/users/", userID, "/relationship"}), false, {{"access_token", TOKEN}}, {}},
                 std::move(onComplete), std::move(onError));
}

void Instagram::loadMediaDetails(const std::string& mediaID, InstagramCompleteHandler onComplete,
                                 InstagramErrorHandler onError) {
    startRequest({"GET", apiPath({"/v1/media/", mediaID, "/"}), false, {{"access_token", TOKEN}}, {}},
                 std::move(onComplete), std::move(onError));
}

void Instagram::loadTagDetails(const std::string& tagID, InstagramCompleteHandler onComplete,
                               InstagramErrorHandler onError) {
    startRequest({"GET", apiPath({"/v1/tags/", tagID, "/"}), false, {{"access_token", TOKEN}}, {}},
                 std::move(onComplete), std::move(onError));
}

void Instagram::likePhoto(std::shared_ptr<LikeablePhoto> photo, InstagramCompleteHandler onComplete,
                          InstagramErrorHandler onError) {
    changeLike(std::move(photo), true, std::move(onComplete), std::move(onError));
}

void Instagram::unlikePhoto(std::shared_ptr<LikeablePhoto> photo, InstagramCompleteHandler onComplete,
                            InstagramErrorHandler onError) {
    changeLike(std::move(photo), false, std::move(onComplete), std::move(onError));
}

void Instagram::changeLike(std::shared_ptr<LikeablePhoto> photo, bool like, InstagramCompleteHandler onComplete,
                           InstagramErrorHandler onError) {
    // A null photo is a caller's mistake and throws here, before a request exists; it does not
    // arrive through `onError`.
    if (!photo) throw std::invalid_argument("likePhoto/unlikePhoto need a photo");
    const auto url = apiPath({"/v1/media/", photo->mediaID(), "/likes"});
    // The token travels in the body of the POST but in the query of the DELETE.
    InstagramURLLoader::Request request = like ? InstagramURLLoader::Request{"POST", url, false, {}, {{"access_token", TOKEN}}}
                                               : InstagramURLLoader::Request{"DELETE", url, false, {{"access_token", TOKEN}}, {}};
    // Only what the service confirmed changes the photo.
    auto confirmed = [weakPhoto = std::weak_ptr<LikeablePhoto>(photo), like,
                      onComplete = std::move(onComplete)](InstagramURLLoader& loader) {
        // The request does not keep the photo alive. If it is gone, `onComplete` still runs; if it
        // is there, it is updated first, so the callback sees the new state.
        if (auto photo = weakPhoto.lock()) photo->likeConfirmed(like);
        if (onComplete) onComplete(loader);
    };
    startRequest(std::move(request), std::move(confirmed), std::move(onError));
}

void Instagram::submitComment(std::shared_ptr<LikeablePhoto> photo, const std::string& comment,
                              InstagramCompleteHandler onComplete, InstagramErrorHandler onError) {
    if (!photo) throw std::invalid_argument("submitComment needs a photo");
    startRequest({"POST", apiPath({"/v1/media/", photo->mediaID(), "/comments"}), false, {},
                  {{"access_token", TOKEN}, {"text", comment}}},
                 std::move(onComplete), std::move(onError));
}

void Instagram::changeUserFollowState(std::shared_ptr<FollowableUser> user, std::function<void()> onComplete,
                                      std::function<void()> onError) {
    if (!user) throw std::invalid_argument("changeUserFollowState needs a user");
    // The user object decides whether a change may begin and in which direction: true sends
    // "follow", false "unfollow".
    const auto action = user->beginFollowStateChange();
    // No change was begun, so no request is sent and neither callback runs.
    if (!action) return;
    std::weak_ptr<FollowableUser> weakUser = user;
    // As with likes, the user is held weakly and told of the outcome before the caller's callback,
    // on success and on failure alike.
    auto changed = [this, weakUser, onComplete = std::move(onComplete)](InstagramURLLoader& loader) {
        if (auto user = weakUser.lock())
            user->followStateChanged(*this, v1::relationshipFrom(safejson::object(loader.data, "data")));
        if (onComplete) onComplete();
    };
    auto failed = [this, weakUser, onError = std::move(onError)](InstagramURLLoader& loader, runtime::Event& failure) {
        if (auto user = weakUser.lock()) user->followStateChangeFailed(*this, v1::errorFrom(loader, failure));
        if (onError) onError();
    };
    startRequest({"POST", apiPath({"/v1/users/", user->followID(), "/relationship"}), false, {},
                  {{"access_token", TOKEN}, {"action", *action ? "follow" : "unfollow"}}},
                 std::move(changed), std::move(failed));
}

// --- the back end over the v1 calls ----------------------------------------------------------------

template <class T>
std::pair<InstagramCompleteHandler, InstagramErrorHandler> Instagram::answers(
    std::function<std::optional<T>(const nlohmann::json&)> read, Reply<T> onAnswer, Fail onError) {
    // Joins a typed callback to the loader's handlers. `onError` is copied into both because
    // either can end in a failure: an answer that arrives but cannot be read is reported as
    // badAnswer. Empty callbacks are skipped, since calling an empty std::function throws.
    auto complete = [read = std::move(read), onAnswer = std::move(onAnswer), onError](InstagramURLLoader& loader) {
        auto answer = read(loader.data);
        if (!answer) {
            if (onError) onError(v1::badAnswer());
            return;
        }
        if (onAnswer) onAnswer(std::move(*answer));
    };
    auto failed = [onError](InstagramURLLoader& loader, runtime::Event& failure) {
        if (onError) onError(v1::errorFrom(loader, failure));
    };
    return {std::move(complete), std::move(failed)};
}

namespace {

// A reader of the `data` object of an answer.
template <class T>
std::function<std::optional<T>(const nlohmann::json&)> ofDataObject(T (*read)(const nlohmann::json&)) {
    // An answer without a `data` object gives nullopt, which answers() turns into a badAnswer
    // failure; `read` therefore always gets an object to work on.
    return [read](const nlohmann::json& answer) -> std::optional<T> {
        const nlohmann::json* data = v1::dataObject(answer);
        if (!data) return std::nullopt;
        return read(*data);
    };
}

// The text is passed on unread, and its meaning depends on the list: a whole next-page address for
// following, a media id for the post lists. A cursor of one must not be given to the other. No
// cursor asks for the first page.
std::optional<std::string> opaqueOf(const std::optional<Cursor>& cursor) {
    return cursor ? std::optional<std::string>(cursor->opaque) : std::nullopt;
}

}  // namespace

void Instagram::following(std::optional<Cursor> cursor, Reply<Page<AccountRef>> onPage, Fail onError) {
    auto [complete, failed] = answers<Page<AccountRef>>(&v1::followsPageFrom, std::move(onPage), std::move(onError));
    loadUserFollows(std::move(complete), std::move(failed), opaqueOf(cursor));
}

void Instagram::homeFeed(std::optional<Cursor> cursor, Reply<Page<PostRecord>> onPage, Fail onError) {
    auto [complete, failed] = answers<Page<PostRecord>>(&v1::postsPageFrom, std::move(onPage), std::move(onError));
    loadUserFeed(std::move(complete), std::move(failed), opaqueOf(cursor));
}

void Instagram::accountPosts(const std::string& accountID, std::optional<Cursor> cursor,
                             Reply<Page<PostRecord>> onPage, Fail onError) {
    auto [complete, failed] = answers<Page<PostRecord>>(&v1::postsPageFrom, std::move(onPage), std::move(onError));
    loadUserPhotos(accountID, std::move(complete), std::move(failed), opaqueOf(cursor));
}

void Instagram::tagPosts(const std::string& tag, std::optional<Cursor> cursor, Reply<Page<PostRecord>> onPage,
                         Fail onError) {
    auto [complete, failed] = answers<Page<PostRecord>>(&v1::postsPageFrom, std::move(onPage), std::move(onError));
    loadTagPhotos(tag, std::move(complete), std::move(failed), opaqueOf(cursor));
}

void Instagram::searchAccounts(const std::string& query, int limit, Reply<std::vector<AccountRef>> onFound,
                               Fail onError) {
    // Results that are no user object name no account; an answer without a list found none.
    const auto read = [](const nlohmann::json& answer) -> std::optional<std::vector<AccountRef>> {
        // This reader never returns nullopt, so a strange answer gives an empty result and not a
        // failure. A list of a user, the number 5 and another user gives two accounts. `limit` is
        // only sent to the service; the result is not cut here.
        std::vector<AccountRef> found;
        for (const nlohmann::json& user : safejson::array(answer, "data"))
            if (user.is_object()) found.push_back(v1::accountFrom(user));
        return found;
    };
    auto [complete, failed] = answers<std::vector<AccountRef>>(read, std::move(onFound), std::move(onError));
    searchUsers(query, limit, std::move(complete), std::move(failed));
}

void Instagram::account(const std::string& accountID, Reply<AccountInfo> onAccount, Fail onError) {
    auto [complete, failed] = answers<AccountInfo>(ofDataObject(&v1::accountInfoFrom), std::move(onAccount),
                                                   std::move(onError));
    loadUserDetails(accountID, std::move(complete), std::move(failed));
}

void Instagram::relationship(const std::string& accountID, Reply<Relationship> onRelationship, Fail onError) {
    auto [complete, failed] = answers<Relationship>(ofDataObject(&v1::relationshipFrom), std::move(onRelationship),
                                                    std::move(onError));
    loadRelationshipWithUser(accountID, std::move(complete), std::move(failed));
}

void Instagram::post(const std::string& postID, Reply<PostRecord> onPost, Fail onError) {
    auto [complete, failed] = answers<PostRecord>(ofDataObject(&v1::postFrom), std::move(onPost), std::move(onError));
    loadMediaDetails(postID, std::move(complete), std::move(failed));
}

void Instagram::tag(const std::string& name, Reply<TagInfo> onTag, Fail onError) {
    auto [complete, failed] = answers<TagInfo>(ofDataObject(&v1::tagFrom), std::move(onTag), std::move(onError));
    loadTagDetails(name, std::move(complete), std::move(failed));
}

void Instagram::comments(const std::string& postID, Reply<std::vector<PostRecord>> onComments, Fail onError) {
    // The media comments request: the whole list, where a photo of a list answer holds a few.
    const auto read = [](const nlohmann::json& answer) -> std::optional<std::vector<PostRecord>> {
        const nlohmann::json* list = safejson::member(answer, "data");
        // Stricter than searchAccounts: a missing list is a failure, so it cannot pass for a post
        // without comments. An empty list is a success with no entries.
        if (!list || !list->is_array()) return std::nullopt;
        std::vector<PostRecord> found;
        for (const nlohmann::json& comment : *list)
            if (comment.is_object()) found.push_back(v1::commentFrom(comment));
        return found;
    };
    auto [complete, failed] = answers<std::vector<PostRecord>>(read, std::move(onComments), std::move(onError));
    startRequest({"GET", apiPath({"/v1/media/", postID, "/comments"}), false, {{"access_token", TOKEN}}, {}},
                 std::move(complete), std::move(failed));
}

void Instagram::setLiked(std::shared_ptr<LikeablePhoto> photo, bool like, std::function<void()> onComplete,
                         Fail onError) {
    // Only the callbacks are adapted here; changeLike updates the photo before this handler runs
    // and throws when the photo is null.
    auto complete = [onComplete = std::move(onComplete)](InstagramURLLoader&) {
        if (onComplete) onComplete();
    };
    auto failed = [onError = std::move(onError)](InstagramURLLoader& loader, runtime::Event& failure) {
        if (onError) onError(v1::errorFrom(loader, failure));
    };
    changeLike(std::move(photo), like, std::move(complete), std::move(failed));
}

}  // namespace halvane
