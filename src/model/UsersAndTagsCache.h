#pragma once

#include "service/Accounts.h"

#include <memory>
#include <string>
#include <vector>

namespace halvane {

struct Comment;
class Tag;
class User;

// The users and tags the screens open from mentions, comments, photo headers and search results,
// so that one account or tag is one object until the next refresh empties the cache. Objects
// handed out before a clear stay valid for whoever holds them.
class UsersAndTagsCache {
public:
    static UsersAndTagsCache& instance();
    static void initInstance();
    static void resetInstance();
    static bool hasInstance();

    void clear();

    // A user not cached yet starts loading itself by user name and is returned before it has.
    std::shared_ptr<User> getUserByUserName(const std::string& userName);
    std::shared_ptr<User> getUserByAccount(const AccountRef& account);
    std::shared_ptr<User> getUserByBasicData(const std::string& userID, const std::string& userName,
                                             const std::string& userProfilePictureURL);
    std::shared_ptr<User> getUserByComment(const Comment& comment);
    std::shared_ptr<Tag> getTagByID(const std::string& tagID);

private:
    std::shared_ptr<User> findUserByID(const std::string& userID) const;

    std::vector<std::shared_ptr<User>> users_;
    std::vector<std::shared_ptr<Tag>> tags_;
};

}  // namespace halvane
