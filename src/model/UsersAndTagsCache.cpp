/*
 * Hands out shared User and Tag objects so that repeated lookups of one account or tag yield the
 * same object. A getter searches its list from the front and, on a miss, creates the object, fills
 * it from what the caller knows and appends it. The cache itself lives in the current AppContext,
 * where initInstance() puts it and instance() looks it up.
 */
#include "model/UsersAndTagsCache.h"

#include "model/Comment.h"
#include "model/Tag.h"
#include "model/User.h"
#include "runtime/core/AppContext.h"

#include <algorithm>

namespace halvane {

UsersAndTagsCache& UsersAndTagsCache::instance() { return runtime::AppContext::current().get<UsersAndTagsCache>(); }

void UsersAndTagsCache::initInstance() { runtime::AppContext::current().set(std::make_shared<UsersAndTagsCache>()); }
void UsersAndTagsCache::resetInstance() { runtime::AppContext::current().erase<UsersAndTagsCache>(); }
bool UsersAndTagsCache::hasInstance() { return runtime::AppContext::current().find<UsersAndTagsCache>() != nullptr; }

void UsersAndTagsCache::clear() {
    users_.clear();
    tags_.clear();
}

// An empty id matches nothing: users still waiting for their search have one.
std::shared_ptr<User> UsersAndTagsCache::findUserByID(const std::string& userID) const {
    if (userID.empty()) return nullptr;
    const auto found = std::find_if(users_.begin(), users_.end(), [&](const auto& user) { return user->id == userID; });
    return found == users_.end() ? nullptr : *found;
}

// The comparison is exact, so names differing only in case are different users here. The new user
// joins the list before its load starts, unlike in the other getters, which fill first and append
// after.
std::shared_ptr<User> UsersAndTagsCache::getUserByUserName(const std::string& userName) {
    const auto found =
        std::find_if(users_.begin(), users_.end(), [&](const auto& user) { return user->userName == userName; });
    if (found != users_.end()) return *found;
    auto user = std::make_shared<User>();
    users_.push_back(user);
    user->loadUserDataByUsername(userName);
    return user;
}

// A hit returns the cached user as it stands; the account's fields are not copied over it. The
// same holds for the two getters below.
std::shared_ptr<User> UsersAndTagsCache::getUserByAccount(const AccountRef& account) {
    if (auto user = findUserByID(account.id)) return user;
    auto user = std::make_shared<User>();
    user->loadUserBasicData(account);
    users_.push_back(user);
    return user;
}

std::shared_ptr<User> UsersAndTagsCache::getUserByBasicData(const std::string& userID, const std::string& userName,
                                                            const std::string& userProfilePictureURL) {
    if (auto user = findUserByID(userID)) return user;
    auto user = std::make_shared<User>();
    // The caller knows no first name, last name or bio, so these are passed as absent rather than
    // as empty strings.
    user->loadUserBasicData(userID, userName, std::nullopt, std::nullopt, userProfilePictureURL, std::nullopt);
    users_.push_back(user);
    return user;
}

std::shared_ptr<User> UsersAndTagsCache::getUserByComment(const Comment& comment) {
    if (auto user = findUserByID(comment.senderID)) return user;
    auto user = std::make_shared<User>();
    user->loadUserBasicDataFromComment(comment);
    users_.push_back(user);
    return user;
}

// Needs no load: the id alone makes the tag.
std::shared_ptr<Tag> UsersAndTagsCache::getTagByID(const std::string& tagID) {
    const auto found = std::find_if(tags_.begin(), tags_.end(), [&](const auto& tag) { return tag->id == tagID; });
    if (found != tags_.end()) return *found;
    auto tag = std::make_shared<Tag>(tagID);
    tags_.push_back(tag);
    return tag;
}

}  // namespace halvane
