#pragma once

#include "runtime/core/Geometry.h"
#include "service/FollowableUser.h"
#include "service/LikeablePhoto.h"
#include "service/PhotoBackend.h"
#include "service/v1/InstagramSettings.h"
#include "service/v1/InstagramURLLoader.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::runtime {
class HttpClient;
class EncryptedLocalStore;
class TaskQueue;
class WebView;
class LocationChangeEvent;
}

namespace halvane {

class WebViewCloseBar;

struct InstagramDependencies {
    InstagramSettings settings;
    runtime::HttpClient& httpClient;
    runtime::EncryptedLocalStore& store;
    runtime::TaskQueue& tasks;
    // Makes the one web view of a login or logout; called anew for every page shown.
    std::function<std::shared_ptr<runtime::WebView>()> createWebView;
    // The bar under the web view that leaves it; none where no overlay is drawn (tests, headless).
    std::shared_ptr<WebViewCloseBar> closeBar;
    // Width and height of the stage, for the web view's viewport; 540 x 960 when not given.
    std::function<runtime::Point()> stageSize;
};

// The client of the photo service's v1 API: the session (token, login through the service's web
// pages, the logged-in user, logout), one operation per call of its JSON API, and the app's back end
// over them.
class Instagram : public PhotoBackend {
public:
    static constexpr std::string_view INSTAGRAM_ERROR = SERVICE_ERROR;
    static constexpr std::string_view INSTAGRAM_WEB_VIEW_CLOSED = WEB_VIEW_CLOSED;
    static constexpr std::string_view ACCESS_TOKEN_KEY = "AccessToken";

    static Instagram& instance();
    static void initInstance(InstagramDependencies deps);
    static void resetInstance();
    static bool hasInstance();

    explicit Instagram(InstagramDependencies deps);
    ~Instagram() override;

    std::optional<std::string> accessToken;
    // The logged-in user, from the service's user object.
    std::optional<AccountRef> loggedInAccount;

    void login() override;
    void logout(std::function<void()> onComplete) override;
    void logoutAndLogin();
    bool isLoggedIn() const override;
    void allowRelogin() override;
    const std::optional<AccountRef>& signedInAccount() const override { return loggedInAccount; }
    // The API host and the user's id; "" before the log-in.
    std::string sessionKey() const override;
    // Media ids begin with a decimal number that grows with time.
    bool isNewer(std::string_view a, std::string_view b) const override;
    // The feed keeps the order of dates.
    bool feedOrderedByID() const override { return false; }
    // The media lists continue below a media id.
    Cursor cursorBelow(const std::string& postID) const override { return {postID, postID}; }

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
    void post(const std::string& postID, Reply<PostRecord> onPost, Fail onError) override;
    void tag(const std::string& name, Reply<TagInfo> onTag, Fail onError) override;
    void comments(const std::string& postID, Reply<std::vector<PostRecord>> onComments, Fail onError) override;
    void setLiked(std::shared_ptr<LikeablePhoto> photo, bool like, std::function<void()> onComplete,
                  Fail onError) override;

    // The v1 API's calls, answered with the loader that holds the decoded answer.
    void loadUserFollows(InstagramCompleteHandler onComplete, InstagramErrorHandler onError,
                         std::optional<std::string> paginationNextURL = std::nullopt);
    void loadPhotos(const std::string& id, bool isTag, InstagramCompleteHandler onComplete,
                    InstagramErrorHandler onError, std::optional<std::string> maxMediaID = std::nullopt,
                    int maxPhotosCount = 0);
    void loadUserPhotos(const std::string& id, InstagramCompleteHandler onComplete, InstagramErrorHandler onError,
                        std::optional<std::string> maxMediaID = std::nullopt, int maxPhotosCount = 0);
    void loadTagPhotos(const std::string& id, InstagramCompleteHandler onComplete, InstagramErrorHandler onError,
                       std::optional<std::string> maxMediaID = std::nullopt, int maxPhotosCount = 0);
    void loadUserFeed(InstagramCompleteHandler onComplete, InstagramErrorHandler onError,
                      std::optional<std::string> maxMediaID = std::nullopt);
    void searchUsers(const std::string& queryString, int count, InstagramCompleteHandler onComplete,
                     InstagramErrorHandler onError);
    void loadUserDetails(const std::string& userID, InstagramCompleteHandler onComplete,
                         InstagramErrorHandler onError);
    void loadRelationshipWithUser(const std::string& userID, InstagramCompleteHandler onComplete,
                                  InstagramErrorHandler onError);
    void loadMediaDetails(const std::string& mediaID, InstagramCompleteHandler onComplete,
                          InstagramErrorHandler onError);
    void loadTagDetails(const std::string& tagID, InstagramCompleteHandler onComplete,
                        InstagramErrorHandler onError);
    void likePhoto(std::shared_ptr<LikeablePhoto> photo, InstagramCompleteHandler onComplete, InstagramErrorHandler onError);
    void unlikePhoto(std::shared_ptr<LikeablePhoto> photo, InstagramCompleteHandler onComplete,
                     InstagramErrorHandler onError);
    void submitComment(std::shared_ptr<LikeablePhoto> photo, const std::string& comment, InstagramCompleteHandler onComplete,
                       InstagramErrorHandler onError);
    void changeUserFollowState(std::shared_ptr<FollowableUser> user, std::function<void()> onComplete,
                               std::function<void()> onError) override;

    const InstagramSettings& settings() const;
    WebViewCloseBar& closeBar();
    // The web view of the login or logout under way, if any (tests, the window's event pump).
    runtime::WebView* webView() const;
    std::size_t requestsInFlight() const;

private:
    friend class InstagramURLLoader;

    std::shared_ptr<InstagramURLLoader> startRequest(InstagramURLLoader::Request request,
                                                     InstagramCompleteHandler onComplete,
                                                     InstagramErrorHandler onError);
    std::shared_ptr<InstagramURLLoader> newLoader(InstagramCompleteHandler onComplete, InstagramErrorHandler onError);
    void releaseLoader(const InstagramURLLoader* loader);
    // The API host's address of a path whose odd parts are identifiers to encode.
    std::string apiPath(std::initializer_list<std::string_view> parts) const;
    void changeLike(std::shared_ptr<LikeablePhoto> photo, bool like, InstagramCompleteHandler onComplete,
                    InstagramErrorHandler onError);
    // Handlers of a page answer: the page read by `read`, or a failure.
    template <class T>
    std::pair<InstagramCompleteHandler, InstagramErrorHandler> answers(
        std::function<std::optional<T>(const nlohmann::json&)> read, Reply<T> onAnswer, Fail onError);

    // Token rejections: the first starts a re-login; a rejection of the token that re-login gave,
    // before anything accepted it, is a failure instead of another round of signing in.
    void reloginAfterRejection();
    bool mayReloginAfterRejectionOf(const std::string& token) const;
    void noteAccepted(const std::string& token);

    void requestSelf();
    void onLoginLocation(runtime::LocationChangeEvent& event);
    void showPage(const std::string& url, std::function<void(runtime::LocationChangeEvent&)> onLocation,
                  std::function<void(runtime::Event&)> onError);
    void onPageLoaded();
    void hideWebView();
    void disposeWebView();
    void closeWebViewByUser();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace halvane
