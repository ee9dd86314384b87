#pragma once

#include "runtime/events/EventDispatcher.h"
#include "service/PhotoBackend.h"
#include "shell/FeedScan.h"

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
class Photo;
class RefreshHost;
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

    // Where a cycle stands.
    enum class Phase {
        Idle,             // between cycles
        LoggingIn,        // waiting for the back end's log-in report
        ReadingFollows,   // the follow list, page by page
        LoadingNewUsers,  // the first photos of users never loaded
        ReadingFeed,      // the feed, page by page, down to the mark
    };

    explicit RefreshCycle(RefreshHost& host);
    ~RefreshCycle();
    RefreshCycle(const RefreshCycle&) = delete;
    RefreshCycle& operator=(const RefreshCycle&) = delete;

    // Listens to the back end's notices and the image repository's "ImageDeleted"; both must exist.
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
    bool isRunning() const { return phase_ != Phase::Idle; }
    Phase phase() const { return phase_; }
    std::uint64_t generation() const { return generation_; }

private:
    // A handler that runs only while this object lives and the cycle that made it is current.
    template <class... Args, class F>
    std::function<void(Args...)> ofThisCycle(F body);

    void refreshStarted(Phase phase);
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

    std::vector<std::shared_ptr<User>>& users();

    RefreshHost& host_;
    Phase phase_ = Phase::Idle;
    std::uint64_t generation_ = 0;

    static constexpr std::size_t MAX_PAGES_PER_CYCLE = 1000;
    std::unordered_set<std::string> requestedPages_;  // the follow and feed pages this cycle asked for
    std::vector<AccountRef> follows_;

    // The loads of the first photos of new users.
    struct NewUsersLoad {
        std::size_t next = 0;  // the next user to look at
        int inFlight = 0;
        // The feed is read down to the mark as it stood before this cycle's new users were loaded,
        // or a known account's post older than a newcomer's newest would never be filed. Only when
        // nothing is known yet (first start, full reload) do the loads move the mark, and the feed
        // stops there.
        bool movesTheMark = false;
        // The newest photo the loads brought, for the mark once the feed is merged.
        std::shared_ptr<Photo> newestPhoto;
    };
    NewUsersLoad newUsers_;
    // The users whose photos this cycle is loading, held until their answer (one unfollowed meanwhile
    // must still report, or the cycle would wait for it forever), with what it listens to on each.
    struct LoadingUser {
        std::shared_ptr<User> user;
        runtime::SubscriptionBag listening;
    };
    std::unordered_map<const User*, LoadingUser> loadingUsers_;

    // The pages of the feed read so far, and the entries above the mark they held, in feed order.
    struct FeedRead {
        int pages = 0;
        std::vector<PostRecord> entries;
    };
    FeedRead feed_;
    // The mark as it stood before a full reload: photos above it show as new after the reload.
    std::optional<FeedMark> markBeforeReload_;

    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
