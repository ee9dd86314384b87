#pragma once

#include "runtime/core/Geometry.h"
#include "service/PhotoBackend.h"
#include "service/mastodon/MastodonClient.h"
#include "service/mastodon/MastodonSettings.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::runtime {
class EncryptedLocalStore;
class HttpClient;
class LocationChangeEvent;
class TaskQueue;
class TimerScheduler;
class WebView;
}  // namespace halvane::runtime

namespace halvane {

class WebViewCloseBar;

struct MastodonDependencies {
    MastodonSettings settings;
    runtime::HttpClient& httpClient;
    runtime::EncryptedLocalStore& store;
    runtime::TaskQueue& tasks;
    // Drives the waits: a paused sending after a 429, a feed asked again after a 206.
    runtime::TimerScheduler& timers;
    // Makes the one web view of a sign-in; called anew for every sign-in.
    std::function<std::shared_ptr<runtime::WebView>()> createWebView;
    // The bar under the web view that leaves it; none where no overlay is drawn.
    std::shared_ptr<WebViewCloseBar> closeBar;
    // Width and height of the stage, for the web view's viewport; 540 x 960 when not given.
    std::function<runtime::Point()> stageSize;
    // Milliseconds since 1970 UTC; none: the system's clock.
    std::function<double()> nowMs;
    // Asks the user which server to sign in to, and answers with its origin. Given, the settings may
    // name no server yet: the sign-in asks first, and so does the one after a sign-out. None: the
    // settings' server is the only one.
    std::function<void(std::function<void(const std::string& origin)>)> chooseServer{};
};

// The app's back end on a Mastodon-compatible server (Mastodon, Pixelfed). The session: the app is
// registered once per server, signs in through the server's authorize page in the web view (the
// authorization code with PKCE and a state), and keeps the client's credentials and the token in the
// encrypted store, keyed by the server. The token travels only in the Authorization header. A
// refused token leads to one new sign-in; a token refused again right after the sign-in it came
// from fails the request. Posts without a picture are left out of every page here, so the records
// and the refresh cycle see photos only.
class MastodonBackend : public PhotoBackend {
public:
    // Keys in the encrypted store, each followed by the server's origin.
    static constexpr std::string_view CLIENT_KEY = "MastodonClient|";
    static constexpr std::string_view TOKEN_KEY = "MastodonToken|";
    static constexpr std::string_view ACCOUNT_KEY = "MastodonAccount|";
    // A page without a picture is read past, up to this many pages in one call.
    static constexpr int MAX_PAGES_READ_PAST = 10;
    // After a sign-out that let the server go (the next sign-in asks for one), before its completion.
    static constexpr std::string_view SERVER_LEFT = "MastodonServerLeft";

    explicit MastodonBackend(MastodonDependencies deps);
    ~MastodonBackend() override;

    void login() override;
    void logout(std::function<void()> onComplete) override;
    bool isLoggedIn() const override { return signedIn_.has_value(); }
    void allowRelogin() override { unprovenToken_.reset(); }
    const std::optional<AccountRef>& signedInAccount() const override { return signedIn_; }
    // The server's origin and the account's id; "" before the sign-in.
    std::string sessionKey() const override;
    // The session the stored token belongs to, known before the sign-in confirms it; "" without one.
    std::string storedSessionKey() const;
    bool isNewer(std::string_view a, std::string_view b) const override;
    bool feedOrderedByID() const override { return true; }
    Cursor cursorBelow(const std::string& postID) const override;

    void following(std::optional<Cursor> cursor, Reply<Page<AccountRef>> onPage, Fail onError) override;
    void homeFeed(std::optional<Cursor> cursor, Reply<Page<PostRecord>> onPage, Fail onError) override;
    void accountPosts(const std::string& accountID, std::optional<Cursor> cursor, Reply<Page<PostRecord>> onPage,
                      Fail onError) override;
    void tagPosts(const std::string& tag, std::optional<Cursor> cursor, Reply<Page<PostRecord>> onPage,
                  Fail onError) override;
    void searchAccounts(const std::string& query, int limit, Reply<std::vector<AccountRef>> onFound,
                        Fail onError) override;
    void account(const std::string& accountID, Reply<AccountInfo> onAccount, Fail onError) override;
    void relationship(const std::string& accountID, Reply<Relationship> onRelationship, Fail onError) override;
    // The post with its replies (from its context) as latestReplies, oldest first.
    void post(const std::string& postID, Reply<PostRecord> onPost, Fail onError) override;
    // The API gives no total for a tag: the answer is its name alone.
    void tag(const std::string& name, Reply<TagInfo> onTag, Fail onError) override;
    void comments(const std::string& postID, Reply<std::vector<PostRecord>> onComments, Fail onError) override;
    void setLiked(std::shared_ptr<LikeablePhoto> photo, bool like, std::function<void()> onComplete,
                  Fail onError) override;
    void changeUserFollowState(std::shared_ptr<FollowableUser> user, std::function<void()> onComplete,
                               std::function<void()> onError) override;

    const MastodonSettings& settings() const { return deps_.settings; }
    // Signs in to another server from now on: what was under way with the former one is dropped.
    void useServer(const std::string& origin);
    WebViewCloseBar& closeBar() { return *deps_.closeBar; }
    // The web view of the sign-in under way, if any.
    runtime::WebView* webView() const { return webView_.get(); }
    mastodon::MastodonClient& client() { return *client_; }

private:
    struct App {
        std::string clientID, clientSecret;
    };
    struct CallOptions {
        bool resent = false;  // sent again after a new sign-in: a refusal now is a failure
        bool ofSignIn = false;  // the sign-in's own request: a new sign-in asks again itself
    };
    using JsonReply = std::function<void(const nlohmann::json& body, runtime::HttpResponse& answer)>;
    struct Waiter {
        std::function<void()> resend;
        Fail onError;
    };
    enum class List { Following, Home, Other };

    double now() const;
    void makeClient();
    void chooseServer();
    std::string key(std::string_view prefix) const { return std::string(prefix) + deps_.settings.server; }
    void call(mastodon::MastodonClient::Request request, JsonReply onJson, Fail onError, CallOptions options);
    void call(mastodon::MastodonClient::Request request, JsonReply onJson, Fail onError) {
        call(std::move(request), std::move(onJson), std::move(onError), CallOptions{});
    }
    void get(const std::string& url, JsonReply onJson, Fail onError) { call({"GET", url, {}, true}, std::move(onJson), std::move(onError)); }
    std::optional<std::string> cursorURL(const std::optional<Cursor>& cursor, const std::string& first, Fail& onError);
    void readPosts(std::string url, List list, int pagesReadPast, int partialTries, Reply<Page<PostRecord>> onPage,
                   Fail onError);

    // Sign-in.
    void withApp(std::function<void(const App&)> then);
    void authorize(const App& app);
    void onLoginLocation(runtime::LocationChangeEvent& event, const App& app);
    void exchange(const App& app, const std::string& code, const std::string& verifier);
    void requestSelf();
    void signInFailed(const ServiceError& error);
    void relogin();
    void forgetToken();
    std::optional<App> storedApp() const;

    // The web view.
    void showPage(const std::string& url, std::function<void(runtime::LocationChangeEvent&)> onLocation);
    void onPageLoaded();
    void hideWebView();
    void disposeWebView();
    void closeWebViewByUser();

    MastodonDependencies deps_;
    std::optional<std::string> token_;
    std::optional<AccountRef> signedIn_;
    // The token a new sign-in after a refusal gave, until an answer accepts it.
    std::optional<std::string> unprovenToken_;
    bool relogging_ = false;
    bool afterRefusal_ = false;
    std::vector<Waiter> waiters_;
    std::shared_ptr<runtime::WebView> webView_;
    runtime::SubscriptionBag webViewSubscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    struct Guards;
    std::unique_ptr<Guards> guards_;
    // Last: destroyed first, so no answer reaches the rest.
    std::unique_ptr<mastodon::MastodonClient> client_;
};

}  // namespace halvane
