#include "shell/RefreshCycle.h"

#include "app/Analytics.h"
#include "lists/MainUsersList.h"
#include "controls/MessageBox.h"
#include "graphics/ImageRepository.h"
#include "graphics/ImageRepositoryEvent.h"
#include "model/Photo.h"
#include "model/PhotoStream.h"
#include "model/PhotoStreamEvent.h"
#include "model/User.h"
#include "model/UserEvent.h"
#include "model/UsersAndTagsCache.h"
#include "runtime/core/Log.h"
#include "service/PhotoBackend.h"
#include "shell/FollowMerge.h"
#include "shell/RefreshHost.h"
#include "shell/UserData.h"

#include <algorithm>

namespace halvane {

namespace {

PhotoBackend& backend() { return PhotoBackend::instance(); }

// Nothing is known yet: the mark is at its default.
bool isEmptyMark(const UserData& userData) { return userData.newestPhotoCreatedTime <= 0; }

// Newer by time; of one second, the later id (the one the service lists first).
bool isNewerThanMark(const Photo& photo, const UserData& userData) {
    if (photo.createdTime != userData.newestPhotoCreatedTime) return photo.createdTime > userData.newestPhotoCreatedTime;
    return photo.id != userData.newestPhotoID && backend().isNewer(photo.id, userData.newestPhotoID);
}

bool setMarkIfNewer(const std::shared_ptr<Photo>& photo, UserData& userData) {
    if (!photo || !isNewerThanMark(*photo, userData)) return false;
    userData.newestPhotoID = photo->id;
    userData.newestPhotoCreatedTime = photo->createdTime;
    return true;
}

}  // namespace

RefreshCycle::RefreshCycle(RefreshHost& host) : host_(host) {}

RefreshCycle::~RefreshCycle() = default;

template <class... Args, class F>
std::function<void(Args...)> RefreshCycle::ofThisCycle(F body) {
    return [weak = weak_from_this(), generation = generation_, body = std::move(body)](Args... args) {
        auto self = weak.lock();
        if (!self || !self->isRunning() || self->generation_ != generation) return;
        body(*self, std::forward<Args>(args)...);
    };
}

void RefreshCycle::listen() {
    auto& service = backend();
    std::weak_ptr<RefreshCycle> weak = weak_from_this();
    subscriptions_ += service.addEventListener(PhotoBackend::LOGGED_IN, [weak] {
        if (auto self = weak.lock()) self->refresh();
    });
    subscriptions_ += service.addEventListener(PhotoBackend::SERVICE_ERROR, [weak](runtime::Event& event) {
        auto self = weak.lock();
        if (!self) return;
        auto* failure = dynamic_cast<ServiceErrorEvent*>(&event);
        self->onServiceError(failure ? &failure->error : nullptr);
    });
    subscriptions_ += service.addEventListener(PhotoBackend::WEB_VIEW_CLOSED, [weak] {
        if (auto self = weak.lock()) self->onWebViewClosed();
    });
    subscriptions_ += service.addEventListener<UserEvent>(UserEvent::FOLLOW_STATE_CHANGED, [weak](UserEvent& event) {
        if (auto self = weak.lock(); self && event.user) self->onFollowStateChanged(event.user);
    });
    subscriptions_ += ImageRepository::instance().addEventListener<ImageRepositoryEvent>(
        ImageRepositoryEvent::PHOTO_DELETED, [weak](ImageRepositoryEvent& event) {
            if (auto self = weak.lock()) self->onImageDeleted(event.photoURL);
        });
}

void RefreshCycle::dispose() {
    subscriptions_.clear();
    loadingUsers_.clear();
    phase_ = Phase::Idle;
    ++generation_;
}

std::vector<std::shared_ptr<User>>& RefreshCycle::users() { return host_.usersToRefresh(); }

// --- start and end --------------------------------------------------------------------------------

void RefreshCycle::refreshStarted(Phase phase) {
    // Whatever the cycle before was waiting for is no longer wanted.
    ++generation_;
    phase_ = phase;
    loadingUsers_.clear();
    if (!backend().isLoggedIn()) host_.startLoadingAnimation(UserData::instance().isFirstLogIn);
    host_.onRefreshStart();
}

void RefreshCycle::refreshEnded() {
    ++generation_;
    phase_ = Phase::Idle;
    loadingUsers_.clear();
    host_.onRefreshEnd();
}

void RefreshCycle::loginToInstagram() {
    refreshStarted(Phase::LoggingIn);
    backend().login();
}

void RefreshCycle::refresh() {
    refreshStarted(Phase::ReadingFollows);
    backend().allowRelogin();
    requestedPages_.clear();
    UsersAndTagsCache::instance().clear();
    for (const auto& user : users()) user->markRefreshNeeded();
    if (!backend().isLoggedIn()) {
        loginToInstagram();
        return;
    }
    follows_.clear();
    requestFollows(std::nullopt);
}

// --- follow list ----------------------------------------------------------------------------------

// A page without its list is a failure of the back end: reading it as empty would drop every user.
void RefreshCycle::requestFollows(std::optional<Cursor> cursor) {
    backend().following(
        std::move(cursor),
        ofThisCycle<const Page<AccountRef>&>(
            [](RefreshCycle& self, const Page<AccountRef>& page) { self.onFollowsLoaded(page); }),
        ofThisCycle<const ServiceError&>(
            [](RefreshCycle& self, const ServiceError& failure) { self.onServiceError(&failure); }));
}

void RefreshCycle::onFollowsLoaded(const Page<AccountRef>& page) {
    follows_.insert(follows_.end(), page.items.begin(), page.items.end());
    if (page.older) {
        if (isNewPage("follows " + page.older->identity)) requestFollows(page.older);
        return;
    }
    // The user's own account is a strip like the followed ones.
    if (const auto& own = backend().signedInAccount()) follows_.push_back(*own);
    syncWithInstagram();
}

void RefreshCycle::syncWithInstagram() {
    auto& users = this->users();
    std::vector<std::string> userIDs;
    userIDs.reserve(users.size());
    for (const auto& user : users) userIDs.push_back(user->id);
    std::vector<std::shared_ptr<User>> merged;
    for (const MergedUser& entry : mergeFollows(userIDs, follows_)) {
        const AccountRef& account = follows_[entry.follow];
        if (!entry.kept) {
            merged.push_back(User::fromAccount(account));
            continue;
        }
        const auto& user = users[*entry.kept];
        user->userName = account.userName;
        user->profilePictureURL = account.avatarURL;
        merged.push_back(user);
    }
    users = std::move(merged);
    follows_.clear();

    if (markBeforeReload_) {
        // After a full reload: photos newer than the mark known before it show as new.
        for (const auto& user : users) user->newestLocalPhotoCreatedTime = markBeforeReload_->createdTime;
        markBeforeReload_.reset();
    }
    phase_ = Phase::LoadingNewUsers;
    newUsers_ = NewUsersLoad{};
    newUsers_.movesTheMark = isEmptyMark(UserData::instance());
    loadNewUsers();
}

// --- photos of new users --------------------------------------------------------------------------

void RefreshCycle::loadNewUsers() {
    auto& users = this->users();
    auto& next = newUsers_.next;
    while (true) {
        if (!users.empty()) host_.setLoadingProgressBarValue(double(next) / double(users.size()));
        // A user already loading was met again when a follow made elsewhere shifted the users.
        while (next < users.size() && (users[next]->wasLoaded || loadingUsers_.contains(users[next].get()))) ++next;
        // A user whose first page is on its way already (asked for by a cycle that gave way or failed,
        // or by its screen) is waited for, not asked again; it counts against the limit all the same.
        const bool alreadyAsked = next < users.size() && users[next]->isFetchingMorePhotos();
        if (next < users.size() && (alreadyAsked || newUsers_.inFlight < MAX_USERS_TOO_LOAD_AT_ONCE)) {
            runtime::log::debug("Loading user: " + std::to_string(next));
            ++newUsers_.inFlight;
            std::shared_ptr<User> user = users[next];
            auto& loading = loadingUsers_[user.get()];
            loading.user = user;
            auto& listening = loading.listening;
            std::weak_ptr<User> weakUser = user;
            listening += user->addEventListener(
                PhotoStreamEvent::LOAD_PHOTOS_COMPLETE, ofThisCycle<>([weakUser](RefreshCycle& self) {
                    if (auto loaded = weakUser.lock()) self.onUserLoaded(loaded);
                }));
            listening += user->addEventListener<PhotoStreamEvent>(
                PhotoStreamEvent::LOAD_PHOTOS_ERROR,
                ofThisCycle<PhotoStreamEvent&>([weakUser](RefreshCycle& self, PhotoStreamEvent& event) {
                    auto failed = weakUser.lock();
                    if (!failed) return;
                    if (event.error) {
                        self.onUserLoadFailed(failed, *event.error);
                    } else {
                        ServiceError unknown;
                        unknown.report = std::string(event.type());
                        self.onUserLoadFailed(failed, unknown);
                    }
                }));
            ++next;
            if (alreadyAsked) continue;
            user->loadPhotos();
            // The request may have been refused at once and ended the cycle.
            if (phase_ != Phase::LoadingNewUsers) return;
            continue;
        }
        if (next >= users.size() && newUsers_.inFlight == 0) {
            // The save runs while the first feed page is on its way.
            loadFeed();
            host_.saveUsersToUserData();
        }
        return;
    }
}

void RefreshCycle::onUserLoaded(const std::shared_ptr<User>& user) {
    loadingUsers_.erase(user.get());
    if (phase_ != Phase::LoadingNewUsers) return;
    --newUsers_.inFlight;
    if (newUsers_.movesTheMark) updateNewestPhoto(*user);
    auto& newest = newUsers_.newestPhoto;
    if (const auto photo = user->getMostRecentPhoto(); photo && (!newest || photo->createdTime > newest->createdTime))
        newest = photo;
    loadNewUsers();
}

void RefreshCycle::onUserLoadFailed(const std::shared_ptr<User>& user, const ServiceError& error) {
    loadingUsers_.erase(user.get());
    if (phase_ != Phase::LoadingNewUsers) return;
    // The photos that did arrive are kept; users not loaded yet are loaded by the next cycle.
    host_.saveUsersToUserData();
    onServiceError(&error);
}

void RefreshCycle::updateNewestPhoto(const User& user) { setMarkIfNewer(user.getMostRecentPhoto(), UserData::instance()); }

// --- feed -----------------------------------------------------------------------------------------

void RefreshCycle::loadFeed() {
    phase_ = Phase::ReadingFeed;
    sortUsersChronologically();
    feed_ = FeedRead{};
    requestFeedPage(std::nullopt);
}

void RefreshCycle::requestFeedPage(std::optional<Cursor> cursor) {
    backend().homeFeed(
        std::move(cursor),
        ofThisCycle<const Page<PostRecord>&>(
            [](RefreshCycle& self, const Page<PostRecord>& page) { self.onFeedLoaded(page); }),
        ofThisCycle<const ServiceError&>(
            [](RefreshCycle& self, const ServiceError& failure) { self.onServiceError(&failure); }));
}

void RefreshCycle::onFeedLoaded(const Page<PostRecord>& page) {
    ++feed_.pages;
    const auto& userData = UserData::instance();
    const FeedMark mark{userData.newestPhotoCreatedTime, userData.newestPhotoID};
    const FeedScan scan = scanFeedPage(page.items, mark, feed_.pages == 1, page.older.has_value());
    for (const std::size_t i : scan.newer) feed_.photos.push_back(Photo::fromPost(page.items[i]));
    switch (scan.outcome) {
    case FeedScan::Outcome::Gap:
        markBeforeReload_ = mark;
        feed_.photos.clear();
        resetUsersAndRefresh();
        break;
    case FeedScan::Outcome::Reached:
        processFeed();
        break;
    case FeedScan::Outcome::ReadOn:
        if (isNewPage("feed " + page.older->identity)) requestFeedPage(page.older);
        break;
    }
}

void RefreshCycle::processFeed() {
    auto& photos = feed_.photos;
    runtime::log::debug("Feed had " + std::to_string(photos.size()) + " new photos");
    // The mark ends on the newest photo of all: of the feed, or of a user loaded by this cycle.
    auto& userData = UserData::instance();
    bool changed = setMarkIfNewer(photos.empty() ? nullptr : photos.front(), userData);
    changed = setMarkIfNewer(newUsers_.newestPhoto, userData) || changed;
    newUsers_.newestPhoto.reset();
    auto& users = this->users();
    for (auto& photo : photos) {
        const auto owner =
            std::find_if(users.begin(), users.end(), [&](const auto& user) { return user->id == photo->streamOwnerID(); });
        // A photo of an account not among the users has no strip to go to. One the owner holds
        // already (a user loaded by this cycle, the twin of a post of the mark's second) changes
        // nothing.
        if (owner != users.end()) changed = (*owner)->addPhoto(photo) || changed;
    }
    sortUsersChronologically();
    if (changed) host_.saveUsersToUserData();
    photos.clear();
    loadUsersIntoList();
}

void RefreshCycle::sortUsersChronologically() {
    auto& users = this->users();
    for (const auto& user : users) user->sortPhotosChronologically();
    std::stable_sort(users.begin(), users.end(),
                     [](const auto& a, const auto& b) { return User::compareUsersChronologically(a, b) < 0; });
}

void RefreshCycle::loadUsersIntoList() {
    host_.stopLoadingAnimation();
    if (auto* list = host_.mainUsersList()) {
        const double scrollPosition = list->verticalScrollPosition();
        list->resetStrips();
        for (const auto& user : users()) list->appendStrip(user);
        list->validateList();
        list->setVerticalScrollPosition(scrollPosition);
    }
    refreshEnded();
    host_.askUserForStuff();
}

void RefreshCycle::resetUsers() {
    UserData::instance().clear();
    users().clear();
    if (auto* list = host_.mainUsersList()) list->resetStrips();
}

void RefreshCycle::resetUsersAndRefresh() {
    resetUsers();
    refresh();
}

// --- logout ---------------------------------------------------------------------------------------

void RefreshCycle::logout() {
    std::weak_ptr<RefreshCycle> weak = weak_from_this();
    const auto logOut = [weak] {
        if (!weak.lock() || !PhotoBackend::hasInstance()) return;
        backend().logout([weak] {
            auto self = weak.lock();
            if (!self) return;
            // The next user's photos are not new against this user's mark.
            self->markBeforeReload_.reset();
            self->resetUsersAndRefresh();
        });
    };
    if (!backend().isLoggedIn()) {
        logOut();
        return;
    }
    MessageBox::showMessage(LOGOUT_QUESTION, logOut, {}, "Yes", "No");
}

// A page the service points to that this cycle has already read, or one page too many, would be
// read for ever: the cycle ends with the connection error instead.
bool RefreshCycle::isNewPage(const std::string& page) {
    if (requestedPages_.insert(page).second && requestedPages_.size() <= MAX_PAGES_PER_CYCLE) return true;
    runtime::log::warning("The service's pages lead back to one already read, or on past " +
                          std::to_string(MAX_PAGES_PER_CYCLE) + " pages; the refresh stops");
    ServiceError looping;
    looping.kind = ServiceError::Kind::BadAnswer;
    looping.message = "The pages of the answer never end.";
    looping.report = "badAnswer: " + looping.message;
    onServiceError(&looping);
    return false;
}

// --- reports of the client and the image repository -----------------------------------------------

void RefreshCycle::onServiceError(const ServiceError* error) {
    if (error && Analytics::hasInstance())
        Analytics::instance().logEvent(INSTAGRAM_ERROR_EVENT, {{"Error", error->report}});
    host_.stopLoadingAnimation();
    refreshEnded();
    MessageBox::showMessage(CONNECTION_ERROR_MESSAGE, {}, {}, "OK", "");
}

void RefreshCycle::onWebViewClosed() {
    host_.stopLoadingAnimation();
    refreshEnded();
}

void RefreshCycle::onFollowStateChanged(const std::shared_ptr<User>& user) {
    auto& users = this->users();
    if (user->isFollowingUser()) {
        // Another object of a listed account (its screen's, a mention's) may sort before the listed
        // one; the account is listed once, as the list itself keeps it.
        const bool listed =
            std::any_of(users.begin(), users.end(), [&](const auto& known) { return known->id == user->id; });
        if (!listed) {
            const auto at = std::find_if(users.begin(), users.end(), [&](const auto& known) {
                return User::compareUsersChronologically(user, known) < 0;
            });
            users.insert(at, user);
            // Its photos do not move a mark the feed has reached: the feed still has to be read
            // down to that mark for the other accounts' posts.
            if (isEmptyMark(UserData::instance())) updateNewestPhoto(*user);
            host_.saveUsersToUserData();
        }
        if (auto* list = host_.mainUsersList()) list->insertUserChronologically(user);
        return;
    }
    // The very object that was unfollowed: another object of that id is not the listed strip.
    const auto found = std::find(users.begin(), users.end(), user);
    if (found == users.end()) return;
    const auto position = std::size_t(found - users.begin());
    users.erase(found);
    if (auto* list = host_.mainUsersList()) list->removeStripAt(position);
    host_.saveUsersToUserData();
}

void RefreshCycle::onImageDeleted(const std::string& url) {
    for (const auto& user : users()) user->deletePhotoWithURL(url);
    host_.saveUsersToUserData();
}

}  // namespace halvane
