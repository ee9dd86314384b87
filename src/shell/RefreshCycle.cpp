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
#include <string_view>
#include <unordered_set>

namespace halvane {

namespace {

PhotoBackend& backend() { return PhotoBackend::instance(); }

bool orderedByID() { return backend().feedOrderedByID(); }

// Nothing is known yet: the mark is at its default.
bool isEmptyMark(const UserData& userData) {
    if (orderedByID()) return isNoEntryID(userData.newestPhotoID);
    return userData.newestPhotoCreatedTime <= 0;
}

// In date order: newer by time; of one second, the later id (the one the service lists first).
// In id order: the later id, whatever the dates.
bool isNewerThanMark(const std::string& id, double createdTime, const UserData& userData) {
    if (orderedByID()) return isNoEntryID(userData.newestPhotoID) || backend().isNewer(id, userData.newestPhotoID);
    if (createdTime != userData.newestPhotoCreatedTime) return createdTime > userData.newestPhotoCreatedTime;
    return id != userData.newestPhotoID && backend().isNewer(id, userData.newestPhotoID);
}

// `id` is the photo's place in the feed: its entry id where the feed keeps ids.
bool setMarkIfNewer(const std::string& id, double createdTime, UserData& userData) {
    if (id.empty() || !isNewerThanMark(id, createdTime, userData)) return false;
    userData.newestPhotoID = id;
    if (!orderedByID()) {
        userData.newestPhotoCreatedTime = createdTime;
    } else if (createdTime > userData.newestPhotoCreatedTime) {
        // Only the newest date seen: photos dated after it show as new after a full reload.
        userData.newestPhotoCreatedTime = createdTime;
    }
    return true;
}

bool setMarkIfNewer(const std::shared_ptr<Photo>& photo, UserData& userData) {
    return photo && setMarkIfNewer(orderedByID() ? photo->pagingID() : photo->id, photo->createdTime, userData);
}

// Of two photos, the one further up the feed's order.
bool isNewerPhoto(const Photo& a, const Photo& b) {
    if (orderedByID()) return backend().isNewer(a.pagingID(), b.pagingID());
    return a.createdTime > b.createdTime;
}

// A user's newest photo in the feed's order.
std::shared_ptr<Photo> newestPhotoOf(const User& user) {
    if (!orderedByID()) return user.getMostRecentPhoto();
    std::shared_ptr<Photo> newest;
    for (const auto& photo : user.getPhotos())
        if (photo && (!newest || isNewerPhoto(*photo, *newest))) newest = photo;
    return newest;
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
    if (const auto photo = newestPhotoOf(*user); photo && (!newest || isNewerPhoto(*photo, *newest))) newest = photo;
    loadNewUsers();
}

void RefreshCycle::onUserLoadFailed(const std::shared_ptr<User>& user, const ServiceError& error) {
    loadingUsers_.erase(user.get());
    if (phase_ != Phase::LoadingNewUsers) return;
    // The photos that did arrive are kept; users not loaded yet are loaded by the next cycle.
    host_.saveUsersToUserData();
    onServiceError(&error);
}

void RefreshCycle::updateNewestPhoto(const User& user) { setMarkIfNewer(newestPhotoOf(user), UserData::instance()); }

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
    if (page.partial) {
        // The server is rebuilding the feed: what it sent is not the feed, and its end proves
        // nothing. The mark and the strips stay as they are for the next refresh.
        ServiceError rebuilding;
        rebuilding.kind = ServiceError::Kind::Server;
        rebuilding.status = 206;
        rebuilding.message = "The server is still preparing the feed.";
        rebuilding.report = "server 206: " + rebuilding.message;
        onServiceError(&rebuilding);
        return;
    }
    ++feed_.pages;
    const auto& userData = UserData::instance();
    const FeedMark mark{userData.newestPhotoCreatedTime, userData.newestPhotoID};
    const bool firstPage = feed_.pages == 1;
    const FeedScan scan =
        orderedByID()
            ? scanFeedPageByID(page.items, mark.photoID,
                               [](std::string_view a, std::string_view b) { return backend().isNewer(a, b); },
                               firstPage, page.older.has_value())
            : scanFeedPage(page.items, mark, firstPage, page.older.has_value());
    for (const std::size_t i : scan.newer) feed_.entries.push_back(page.items[i]);
    switch (scan.outcome) {
    case FeedScan::Outcome::Gap:
        markBeforeReload_ = mark;
        feed_.entries.clear();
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
    auto& entries = feed_.entries;
    runtime::log::debug("Feed had " + std::to_string(entries.size()) + " new photos");
    std::vector<std::shared_ptr<Photo>> photos;
    photos.reserve(entries.size());
    for (const auto& entry : entries) photos.push_back(Photo::fromPost(entry));
    // The mark ends on the newest photo of all: of the feed, or of a user loaded by this cycle.
    auto& userData = UserData::instance();
    bool changed = false;
    if (orderedByID()) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (photos[i]) changed = setMarkIfNewer(feedEntryID(entries[i]), photos[i]->createdTime, userData) || changed;
    } else {
        const auto first = std::find_if(photos.begin(), photos.end(), [](const auto& photo) { return photo != nullptr; });
        changed = setMarkIfNewer(first == photos.end() ? nullptr : *first, userData);
    }
    changed = setMarkIfNewer(newUsers_.newestPhoto, userData) || changed;
    newUsers_.newestPhoto.reset();
    auto& users = this->users();
    // A photo of an account without a strip goes nowhere; one a strip holds already (a user loaded
    // by this cycle, the twin of a post of the mark's second, a post boosted twice) changes nothing.
    std::vector<std::string> stripIDs;
    stripIDs.reserve(users.size());
    std::unordered_set<std::string> held;
    for (const auto& user : users) {
        stripIDs.push_back(user->id);
        for (const auto& photo : user->getPhotos())
            if (photo) held.insert(photo->id);
    }
    const auto filed = fileFeedEntries(entries, stripIDs, std::move(held));
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (filed[i] && photos[i]) changed = users[*filed[i]]->addPhoto(photos[i]) || changed;
    sortUsersChronologically();
    if (changed) host_.saveUsersToUserData();
    entries.clear();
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
    // The photo's other pictures must not keep it on screen from the disk cache either.
    for (const auto& user : users()) {
        for (const auto& photo : user->getPhotos()) {
            if (!photo->doesURLBelongToPhoto(url)) continue;
            for (const auto* rendition : {&photo->thumbnail, &photo->lowResolution, &photo->standardResolution})
                if (*rendition) ImageRepository::instance().dropCachedImage((*rendition)->url);
        }
    }
    for (const auto& user : users()) user->deletePhotoWithURL(url);
    host_.saveUsersToUserData();
}

}  // namespace halvane
