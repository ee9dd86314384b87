/*
 * Keeps the one service object of the process and the behaviour its callers share. initInstance()
 * has to run before instance(), which throws otherwise; hasInstance() asks without that risk.
 * Requests for an account's photos and for a tag's meet in loadPhotos(), told apart by a flag.
 */
#include "service/Instagram.h"

#include <stdexcept>

namespace halvane {

namespace {
// Owns the object: references got from instance() dangle after resetInstance() or another
// initInstance().
std::unique_ptr<Instagram> theInstance;
}

struct Instagram::Impl {
    InstagramDependencies deps;
};

Instagram& Instagram::instance() {
    if (!theInstance) throw std::logic_error("Instagram::initInstance has not run");
    return *theInstance;
}
// The new object is complete before the old one is destroyed, so if its construction throws, the
// old one stays in place.
void Instagram::initInstance(InstagramDependencies deps) { theInstance = std::make_unique<Instagram>(std::move(deps)); }
void Instagram::resetInstance() { theInstance.reset(); }
bool Instagram::hasInstance() { return theInstance != nullptr; }

Instagram::Instagram(InstagramDependencies deps) : impl_(std::make_unique<Impl>(Impl{std::move(deps)})) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Instagram::~Instagram() = default;

// The reference points into this object and is valid only as long as it lives.
const InstagramSettings& Instagram::settings() const { return impl_->deps.settings; }

void Instagram::login() {}
// Completion is reported before this returns, so the caller must be ready for it; an empty
// function is skipped, as calling one would throw.
void Instagram::logout(std::function<void()> onComplete) { if (onComplete) onComplete(); }
void Instagram::logoutAndLogin() {}
// There is no separate flag: setting or clearing loggedInUser is what changes the answer.
bool Instagram::isLoggedIn() const { return loggedInUser != nullptr; }

void Instagram::loadUserFollows(InstagramCompleteHandler, InstagramErrorHandler, std::optional<std::string>) {}
void Instagram::loadPhotos(const std::string&, bool, InstagramCompleteHandler, InstagramErrorHandler,
                           std::optional<std::string>, int) {}
void Instagram::loadUserPhotos(const std::string& id, InstagramCompleteHandler c, InstagramErrorHandler e,
                               std::optional<std::string> m, int n) {
    // False marks the id as an account's; loadTagPhotos() passes true. The handlers are moved on,
    // so they are not to be used after this call.
    loadPhotos(id, false, std::move(c), std::move(e), std::move(m), n);
}
void Instagram::loadTagPhotos(const std::string& id, InstagramCompleteHandler c, InstagramErrorHandler e,
                              std::optional<std::string> m, int n) {
    loadPhotos(id, true, std::move(c), std::move(e), std::move(m), n);
}
void Instagram::loadUserFeed(InstagramCompleteHandler, InstagramErrorHandler, std::optional<std::string>) {}
void Instagram::searchUsers(const std::string&, int, InstagramCompleteHandler, InstagramErrorHandler) {}
void Instagram::loadUserDetails(const std::string&, InstagramCompleteHandler, InstagramErrorHandler) {}
void Instagram::loadRelationshipWithUser(const std::string&, InstagramCompleteHandler, InstagramErrorHandler) {}
void Instagram::loadMediaDetails(const std::string&, InstagramCompleteHandler, InstagramErrorHandler) {}
void Instagram::loadTagDetails(const std::string&, InstagramCompleteHandler, InstagramErrorHandler) {}
void Instagram::likePhoto(std::shared_ptr<Photo>, InstagramCompleteHandler, InstagramErrorHandler) {}
void Instagram::unlikePhoto(std::shared_ptr<Photo>, InstagramCompleteHandler, InstagramErrorHandler) {}
void Instagram::submitComment(std::shared_ptr<Photo>, const std::string&, InstagramCompleteHandler,
                              InstagramErrorHandler) {}
void Instagram::changeUserFollowState(std::shared_ptr<User>, std::function<void()>, std::function<void()>) {}

}  // namespace halvane
