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
#include "shell/MainWindow.h"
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
    return photo.id != userData.newestPhotoID && isNewerMediaID(photo.id, userData.newestPhotoID);
}

bool setMarkIfNewer(const std::shared_ptr<Photo>& photo, UserData& userData) {
    if (!photo || !isNewerThanMark(*photo, userData)) return false;
    userData.newestPhotoID = photo->id;
    userData.newestPhotoCreatedTime = photo->createdTime;
    return true;
}

}  // namespace

RefreshCycle::RefreshCycle(MainWindow& window) : window_(window) {}

RefreshCycle::~RefreshCycle() = default;

template <class... Args, class F>
std::function<void(Args...)> RefreshCycle::ofThisCycle(F body) {
    return [weak = weak_from_this(), generation = generation_, body = std::move(body)](Args... args) {
        auto self = weak.lock();
        if (!self || !self->running_ || self->generation_ != generation) return;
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
    running_ = false;
    ++generation_;
}

MainUsersList* RefreshCycle::list() const { return dynamic_cast<MainUsersList*>(window_.list().get()); }

// --- start and end --------------------------------------------------------------------------------

void RefreshCycle::refreshStarted() {
    // Whatever the cycle before was waiting for is no longer wanted.
    ++generation_;
    running_ = true;
    loadingUsers_.clear();
    window_.isLoading = true;
    if (!backend().isLoggedIn()) window_.startLoadingAnimation(UserData::instance().isFirstLogIn);
    window_.dispatchEventWith(MainWindow::REFRESH_START);
}

void RefreshCycle::refreshEnded() {
    ++generation_;
    running_ = false;
    loadingUsers_.clear();
    window_.isLoading = false;
    window_.dispatchEventWith(MainWindow::REFRESH_END);
}

void RefreshCycle::loginToInstagram() {
    refreshStarted();
    backend().login();
}

void RefreshCycle::refresh() {
    refreshStarted();
    backend().allowRelogin();
    requestedPages_.clear();
    UsersAndTagsCache::instance().clear();
    for (const auto& user : window_.users) user->markRefreshNeeded();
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
        ofThisCycle<const Page<AccountRef>&>([](RefreshCycle& self, const Page<AccountRef>& page) { self.onFollowsLoaded(page); }),
        ofThisCycle<const ServiceError&>([](RefreshCycle& self, const ServiceError& failure) { self.onServiceError(&failure); }));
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
    auto& users = window_.users;
    // Records without an id name no account; a repeated id (pages that shifted while being read)
    // would make two strips of one account.
    struct Record {
        std::string id;
        const AccountRef* account;
    };
    std::vector<Record> follows;
    follows.reserve(follows_.size());
    for (const auto& account : follows_)
        if (!account.id.empty()) follows.push_back({account.id, &account});
    // Ids compare as texts, character by character ("123" before "45"), in the sorts and the walk.
    std::stable_sort(follows.begin(), follows.end(), [](const Record& a, const Record& b) { return a.id < b.id; });
    follows.erase(std::unique(follows.begin(), follows.end(), [](const Record& a, const Record& b) { return a.id == b.id; }),
                  follows.end());
    std::stable_sort(users.begin(), users.end(), [](const auto& a, const auto& b) { return a->id < b->id; });

    std::size_t i = 0;
    while (i < follows.size()) {
        const Record& record = follows[i];
        if (i >= users.size()) {
            users.push_back(User::fromAccount(*record.account));
            ++i;
        } else if (record.id == users[i]->id) {
            users[i]->userName = record.account->userName;
            users[i]->profilePictureURL = record.account->avatarURL;
            ++i;
        } else if (record.id > users[i]->id) {
            users.erase(users.begin() + std::ptrdiff_t(i));
        } else {
            users.insert(users.begin() + std::ptrdiff_t(i), User::fromAccount(*record.account));
            ++i;
        }
    }
    if (users.size() > follows.size()) users.resize(follows.size());
    follows_.clear();

    if (lastNewestPhotoID_) {
        // After a full reload: photos newer than the mark known before it show as new.
        for (const auto& user : users) user->newestLocalPhotoCreatedTime = lastNewestPhotoCreatedTime_;
        lastNewestPhotoID_.reset();
        lastNewestPhotoCreatedTime_ = 0;
    }
    loadsMoveTheMark_ = isEmptyMark(UserData::instance());
    newestLoadedPhoto_.reset();
    userToLoadIndex_ = 0;
    encounteredErrorWhileLoadingNewUsers_ = false;
    currentlyLoadingNewUsersCount_ = 0;
    loadNewUsers();
}

// --- photos of new users --------------------------------------------------------------------------

void RefreshCycle::loadNewUsers() {
    auto& users = window_.users;
    while (true) {
        if (!users.empty()) window_.setLoadingProgressBarValue(double(userToLoadIndex_) / double(users.size()));
        // A user already loading was met again when a follow made elsewhere shifted the users.
        while (userToLoadIndex_ < users.size() &&
               (users[userToLoadIndex_]->wasLoaded || loadingUsers_.contains(users[userToLoadIndex_].get())))
            ++userToLoadIndex_;
        // A user whose first page is on its way already (asked for by a cycle that gave way or failed,
        // or by its screen) is waited for, not asked again; it counts against the limit all the same.
        const bool alreadyAsked = userToLoadIndex_ < users.size() && users[userToLoadIndex_]->isFetchingMorePhotos();
        if (userToLoadIndex_ < users.size() &&
            (alreadyAsked || currentlyLoadingNewUsersCount_ < MAX_USERS_TOO_LOAD_AT_ONCE)) {
            runtime::log::debug("Loading user: " + std::to_string(userToLoadIndex_));
            ++currentlyLoadingNewUsersCount_;
            std::shared_ptr<User> user = users[userToLoadIndex_];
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
            ++userToLoadIndex_;
            if (alreadyAsked) continue;
            user->loadPhotos();
            // The request may have been refused at once and ended the cycle.
            if (!running_) return;
            continue;
        }
        if (userToLoadIndex_ >= users.size() && currentlyLoadingNewUsersCount_ == 0) {
            // The save runs while the first feed page is on its way.
            loadFeed();
            window_.saveUsersToUserData();
        }
        return;
    }
}

void RefreshCycle::onUserLoaded(const std::shared_ptr<User>& user) {
    loadingUsers_.erase(user.get());
    if (encounteredErrorWhileLoadingNewUsers_) return;
    --currentlyLoadingNewUsersCount_;
    if (loadsMoveTheMark_) updateNewestPhoto(*user);
    if (const auto photo = user->getMostRecentPhoto();
        photo && (!newestLoadedPhoto_ || photo->createdTime > newestLoadedPhoto_->createdTime))
        newestLoadedPhoto_ = photo;
    loadNewUsers();
}

void RefreshCycle::onUserLoadFailed(const std::shared_ptr<User>& user, const ServiceError& error) {
    loadingUsers_.erase(user.get());
    if (encounteredErrorWhileLoadingNewUsers_) return;
    encounteredErrorWhileLoadingNewUsers_ = true;
    // The photos that did arrive are kept; users not loaded yet are loaded by the next cycle.
    window_.saveUsersToUserData();
    onServiceError(&error);
}

void RefreshCycle::updateNewestPhoto(const User& user) { setMarkIfNewer(user.getMostRecentPhoto(), UserData::instance()); }

// --- feed -----------------------------------------------------------------------------------------

void RefreshCycle::loadFeed() {
    sortUsersChronologically();
    feedPhotos_.clear();
    feedPage_ = 0;
    requestFeedPage(std::nullopt);
}

void RefreshCycle::requestFeedPage(std::optional<Cursor> cursor) {
    backend().homeFeed(
        std::move(cursor),
        ofThisCycle<const Page<PostRecord>&>([](RefreshCycle& self, const Page<PostRecord>& page) { self.onFeedLoaded(page); }),
        ofThisCycle<const ServiceError&>([](RefreshCycle& self, const ServiceError& failure) { self.onServiceError(&failure); }));
}

void RefreshCycle::onFeedLoaded(const Page<PostRecord>& page) {
    ++feedPage_;
    const auto& userData = UserData::instance();
    bool stop = false;
    std::size_t photosOnPage = 0;
    // The whole page is read: photos after a known one may still be new.
    for (const auto& record : page.items) {
        auto photo = Photo::fromPost(record);
        // A record that is no photo (not an object, no id) says nothing of where the feed stands.
        if (!photo) continue;
        ++photosOnPage;
        if (photo->createdTime >= userData.newestPhotoCreatedTime && photo->id != userData.newestPhotoID) {
            feedPhotos_.push_back(std::move(photo));
        } else {
            stop = true;
        }
    }
    // A first page without photos: nothing is new.
    if (feedPage_ == 1 && photosOnPage == 0) stop = true;
    const auto& next = page.older;
    if (!next && !stop) {
        // The feed ran out above the newest photo known: too much is missing to patch it in.
        lastNewestPhotoID_ = userData.newestPhotoID;
        lastNewestPhotoCreatedTime_ = userData.newestPhotoCreatedTime;
        feedPhotos_.clear();
        resetUsersAndRefresh();
    } else if (stop) {
        processFeed();
    } else if (isNewPage("feed " + next->identity)) {
        requestFeedPage(next);
    }
}

void RefreshCycle::processFeed() {
    runtime::log::debug("Feed had " + std::to_string(feedPhotos_.size()) + " new photos");
    // The mark ends on the newest photo of all: of the feed, or of a user loaded by this cycle.
    auto& userData = UserData::instance();
    bool changed = setMarkIfNewer(feedPhotos_.empty() ? nullptr : feedPhotos_.front(), userData);
    changed = setMarkIfNewer(newestLoadedPhoto_, userData) || changed;
    newestLoadedPhoto_.reset();
    for (auto& photo : feedPhotos_) {
        const auto owner = std::find_if(window_.users.begin(), window_.users.end(),
                                        [&](const auto& user) { return user->id == photo->userID; });
        // A photo of an account not among the users has no strip to go to. One the owner holds
        // already (a user loaded by this cycle, the twin of a post of the mark's second) changes
        // nothing.
        if (owner != window_.users.end()) changed = (*owner)->addPhoto(photo) || changed;
    }
    sortUsersChronologically();
    if (changed) window_.saveUsersToUserData();
    feedPhotos_.clear();
    loadUsersIntoList();
}

void RefreshCycle::sortUsersChronologically() {
    auto& users = window_.users;
    for (const auto& user : users) user->sortPhotosChronologically();
    std::stable_sort(users.begin(), users.end(),
                     [](const auto& a, const auto& b) { return User::compareUsersChronologically(a, b) < 0; });
}

void RefreshCycle::loadUsersIntoList() {
    window_.stopLoadingAnimation();
    if (auto* list = this->list()) {
        const double scrollPosition = list->verticalScrollPosition();
        list->resetStrips();
        for (const auto& user : window_.users) list->appendStrip(user);
        list->validateList();
        list->setVerticalScrollPosition(scrollPosition);
    }
    refreshEnded();
    window_.askUserForStuff();
}

void RefreshCycle::resetUsers() {
    UserData::instance().clear();
    window_.users.clear();
    if (auto* list = this->list()) list->resetStrips();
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
            self->lastNewestPhotoID_.reset();
            self->lastNewestPhotoCreatedTime_ = 0;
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
    if (error && Analytics::hasInstance()) Analytics::instance().logEvent(INSTAGRAM_ERROR_EVENT, {{"Error", error->report}});
    window_.stopLoadingAnimation();
    refreshEnded();
    MessageBox::showMessage(CONNECTION_ERROR_MESSAGE, {}, {}, "OK", "");
}

void RefreshCycle::onWebViewClosed() {
    window_.stopLoadingAnimation();
    refreshEnded();
}

void RefreshCycle::onFollowStateChanged(const std::shared_ptr<User>& user) {
    auto& users = window_.users;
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
            window_.saveUsersToUserData();
        }
        if (auto* list = this->list()) list->insertUserChronologically(user);
        return;
    }
    // The very object that was unfollowed: another object of that id is not the listed strip.
    const auto found = std::find(users.begin(), users.end(), user);
    if (found == users.end()) return;
    const auto position = std::size_t(found - users.begin());
    users.erase(found);
    if (auto* list = this->list()) list->removeStripAt(position);
    window_.saveUsersToUserData();
}

void RefreshCycle::onImageDeleted(const std::string& url) {
    // The photo's other pictures must not keep it on screen from the disk cache either.
    for (const auto& user : window_.users) {
        for (const auto& photo : user->getPhotos()) {
            if (!photo->doesURLBelongToPhoto(url)) continue;
            for (const auto* rendition : {&photo->thumbnail, &photo->lowResolution, &photo->standardResolution})
                if (*rendition) ImageRepository::instance().dropCachedImage((*rendition)->url);
        }
    }
    for (const auto& user : window_.users) user->deletePhotoWithURL(url);
    window_.saveUsersToUserData();
}

}  // namespace halvane
