#pragma once

#include "runtime/events/EventDispatcher.h"
#include "service/PhotoBackend.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace halvane {

class MainUsersList;
class MainWindow;
class Photo;
class User;

// The main window's reconciliation of its users with the service: log-in, the follow list page by
// page, its merge into the window's users, the photos of users never loaded (at most ten requests
// at once), the feed down to the newest photo known, then the list. Also the logout, follow-state
// changes made elsewhere, deleted images and the connection-error message.
//
// Every start of a cycle and every ending takes a new generation; an answer is applied only by the
// generation that asked for it. So when a log-in report starts a new cycle while one waits for a
// request (the service rejected the token and the request's loader logged in again), the waiting
// cycle's late answers fall on the floor, and only the new cycle ends, once.
class RefreshCycle : public std::enable_shared_from_this<RefreshCycle> {
public:
    static constexpr int MAX_USERS_TOO_LOAD_AT_ONCE = 10;
    static constexpr std::string_view CONNECTION_ERROR_MESSAGE =
        "There was a problem connecting to Instagram, please try again later.";
    static constexpr std::string_view LOGOUT_QUESTION = "Log in as a different user?";
    static constexpr std::string_view INSTAGRAM_ERROR_EVENT = "InstagramError";

    explicit RefreshCycle(MainWindow& window);
    ~RefreshCycle();
    RefreshCycle(const RefreshCycle&) = delete;
    RefreshCycle& operator=(const RefreshCycle&) = delete;

    // Listens to the client's notices and the image repository's "ImageDeleted"; both must exist.
    void listen();
    // Stops listening; answers still on their way are dropped.
    void dispose();

    // Starts a cycle and logs in; the log-in report carries on with a refresh.
    void loginToInstagram();
    void refresh();
    // Asks first when someone is logged in; then logs out and reloads everything.
    void logout();
    // Forgets the saved and shown users: every account counts as new again at the next refresh.
    void resetUsers();
    void resetUsersAndRefresh();

    // A cycle is between its start and its end.
    bool isRunning() const { return running_; }
    std::uint64_t generation() const { return generation_; }

private:
    // The window's list, when it offers what the cycle needs.
    MainUsersList* list() const;
    // A handler that runs only while this object lives and the cycle that made it is current.
    template <class... Args, class F>
    std::function<void(Args...)> ofThisCycle(F body);

    void refreshStarted();
    void refreshEnded();

    void requestFollows(std::optional<Cursor> cursor);
    void onFollowsLoaded(const Page<AccountRef>& page);
    void syncWithInstagram();
    void loadNewUsers();
    void onUserLoaded(const std::shared_ptr<User>& user);
    void onUserLoadFailed(const std::shared_ptr<User>& user, const ServiceError& error);
    // Moves the newest-photo mark to the user's most recent photo when that is newer.
    void updateNewestPhoto(const User& user);
    void loadFeed();
    void requestFeedPage(std::optional<Cursor> cursor);
    void onFeedLoaded(const Page<PostRecord>& page);
    void processFeed();
    void sortUsersChronologically();
    void loadUsersIntoList();

    bool isNewPage(const std::string& page);
    void onServiceError(const ServiceError* error);
    void onWebViewClosed();
    void onFollowStateChanged(const std::shared_ptr<User>& user);
    void onImageDeleted(const std::string& url);

    MainWindow& window_;
    bool running_ = false;
    std::uint64_t generation_ = 0;

    static constexpr std::size_t MAX_PAGES_PER_CYCLE = 1000;
    std::unordered_set<std::string> requestedPages_;  // the follow and feed pages this cycle asked for
    std::vector<AccountRef> follows_;
    std::size_t userToLoadIndex_ = 0;
    int currentlyLoadingNewUsersCount_ = 0;
    bool encounteredErrorWhileLoadingNewUsers_ = false;
    // The users whose photos this cycle is loading, held until their answer (one unfollowed meanwhile
    // must still report, or the cycle would wait for it forever), with what it listens to on each.
    struct LoadingUser {
        std::shared_ptr<User> user;
        runtime::SubscriptionBag listening;
    };
    std::unordered_map<const User*, LoadingUser> loadingUsers_;
    // The feed is read down to the mark as it stood before this cycle's new users were loaded, or
    // a known account's post older than a newcomer's newest would never be filed. Only when nothing
    // is known yet (first start, full reload) do the loads move the mark, and the feed stops there.
    bool loadsMoveTheMark_ = false;
    // The newest photo the loads brought, for the mark once the feed is merged.
    std::shared_ptr<Photo> newestLoadedPhoto_;
    std::vector<std::shared_ptr<Photo>> feedPhotos_;
    int feedPage_ = 0;
    std::optional<std::string> lastNewestPhotoID_;
    double lastNewestPhotoCreatedTime_ = 0;

    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
