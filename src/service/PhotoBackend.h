#pragma once

#include "runtime/events/EventDispatcher.h"
#include "service/Accounts.h"
#include "service/Page.h"
#include "service/Posts.h"
#include "service/ServiceError.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane {

class FollowableUser;
class LikeablePhoto;

template <class T>
using Reply = std::function<void(T)>;
using Fail = std::function<void(const ServiceError&)>;

// The photo service as the records, the screens and the refresh cycle see it: a session, and one
// operation a question, answered with typed records or a typed failure. Each back end (one server
// API) implements it in a folder of its own under service/; no wire format is read outside it.
//
// Answers and failures arrive on the event thread, later than the call. A request is never
// cancelled: whoever asked checks that it still wants the answer.
class PhotoBackend : public runtime::EventDispatcher {
public:
    // The session's notices.
    static constexpr std::string_view LOGGED_IN = "InstagramLoggedIn";
    static constexpr std::string_view SERVICE_ERROR = "InstagramError";  // a ServiceErrorEvent
    static constexpr std::string_view WEB_VIEW_CLOSED = "InstagramWebViewClosed";

    // The back end of the run; there is one at a time.
    static PhotoBackend& instance();
    static bool hasInstance();

    PhotoBackend();
    ~PhotoBackend() override;
    PhotoBackend(const PhotoBackend&) = delete;
    PhotoBackend& operator=(const PhotoBackend&) = delete;

    // --- session ----------------------------------------------------------------------------------
    // With a stored token, or through the service's pages in the web view; LOGGED_IN or
    // SERVICE_ERROR follows.
    virtual void login() = 0;
    virtual void logout(std::function<void()> onComplete) = 0;
    virtual bool isLoggedIn() const = 0;
    // A refresh cycle begins: a token a re-login gives may again be refused once and replaced.
    virtual void allowRelogin() = 0;
    // The signed-in account; none before the log-in has completed.
    virtual const std::optional<AccountRef>& signedInAccount() const = 0;
    // "host|account id": the server and the account, for keying what is kept of the session.
    virtual std::string sessionKey() const = 0;
    // The server's own order of post ids: true when `a` is the newer.
    virtual bool isNewer(std::string_view a, std::string_view b) const = 0;
    // True when the home feed keeps the order of the server's ids, in which entries take their place
    // as they arrive (a post delivered late, a boost of an old post: the newest id, an older date):
    // it is then read down to the newest entry id seen, by `isNewer`. False: the feed keeps the
    // order of dates, and is read down to the newest photo's time.
    virtual bool feedOrderedByID() const = 0;
    // A cursor to the posts older than the post `postID` of a list.
    virtual Cursor cursorBelow(const std::string& postID) const = 0;

    // --- lists ------------------------------------------------------------------------------------
    // The accounts the signed-in account follows.
    virtual void following(std::optional<Cursor> cursor, Reply<Page<AccountRef>> onPage, Fail onError) = 0;
    virtual void homeFeed(std::optional<Cursor> cursor, Reply<Page<PostRecord>> onPage, Fail onError) = 0;
    virtual void accountPosts(const std::string& accountID, std::optional<Cursor> cursor,
                              Reply<Page<PostRecord>> onPage, Fail onError) = 0;
    virtual void tagPosts(const std::string& tag, std::optional<Cursor> cursor, Reply<Page<PostRecord>> onPage,
                          Fail onError) = 0;
    virtual void searchAccounts(const std::string& query, int limit, Reply<std::vector<AccountRef>> onFound,
                                Fail onError) = 0;

    // --- one record -------------------------------------------------------------------------------
    virtual void account(const std::string& accountID, Reply<AccountInfo> onAccount, Fail onError) = 0;
    virtual void relationship(const std::string& accountID, Reply<Relationship> onRelationship, Fail onError) = 0;
    virtual void post(const std::string& postID, Reply<PostRecord> onPost, Fail onError) = 0;
    virtual void tag(const std::string& name, Reply<TagInfo> onTag, Fail onError) = 0;
    // Every comment of a post (a list answer carries only its latest few), oldest first as
    // `latestReplies` holds them.
    virtual void comments(const std::string& postID, Reply<std::vector<PostRecord>> onComments, Fail onError) = 0;

    // --- changes ----------------------------------------------------------------------------------
    // Likes or unlikes; the photo hears only what the service confirmed.
    virtual void setLiked(std::shared_ptr<LikeablePhoto> photo, bool like, std::function<void()> onComplete,
                          Fail onError) = 0;
    // Follows or unfollows (withdraws a request) as the user's state asks; the user and this
    // dispatcher's listeners hear the outcome.
    virtual void changeUserFollowState(std::shared_ptr<FollowableUser> user, std::function<void()> onComplete,
                                       std::function<void()> onError) = 0;
};

}  // namespace halvane
