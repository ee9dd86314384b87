#pragma once

#include "model/PhotoStream.h"
#include "service/FollowableUser.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane {

struct Comment;

// An account: its photos, its profile, its counts and the logged-in user's relationship to it.
// Dispatches UserEvent besides the stream's notices.
class User : public PhotoStream, public FollowableUser {
public:
    User();
    // A user filled from a service's account.
    static std::shared_ptr<User> fromAccount(const AccountRef& account);

    std::string userName;
    std::optional<std::string> firstName;  // the service may give null
    std::optional<std::string> lastName;
    std::string profilePictureURL;
    std::optional<std::string> bio;
    bool loadedUserBasicData = false;

    int photoCount = 0;
    int followersCount = 0;
    int followingCount = 0;
    bool loadedUserDetails = false;
    bool refreshUserDetails = false;

    std::string outgoingRelationshipStatus;  // "follows", "requested" or "none"
    std::string incomingRelationshipStatus;
    bool loadedRelationshipWithUser = false;
    bool refreshRelationshipWithUser = false;
    bool changingFollowState = false;  // set and cleared by the client
    bool isPrivate = false;

    // Newest activity first: negative when user1's most recent photo is the newer; users without
    // photos after users with photos.
    static double compareUsersChronologically(const User& user1, const User& user2);
    static double compareUsersChronologically(const std::shared_ptr<User>& user1, const std::shared_ptr<User>& user2) {
        return compareUsersChronologically(*user1, *user2);
    }

    void loadUserBasicData(std::string id, std::string userName, std::optional<std::string> firstName,
                           std::optional<std::string> lastName, std::string profilePictureURL,
                           std::optional<std::string> bio);
    void loadUserBasicData(const AccountRef& account);
    void loadUserBasicDataFromComment(const Comment& comment);

    void fromJSON(const nlohmann::json& json) override;
    nlohmann::json toJSON() const override;

    // First and last name with one space between; a missing part is left out.
    std::string getFullName() const;
    // Nothing until the basic data is known (a user found by user name has no id before).
    void fetchMorePhotos() override;

    void loadUserDetails();
    void loadRelationshipWithUser();
    void loadUserDataByUsername(const std::string& userName);
    // A direction the relationship leaves unknown keeps what we know.
    void readFollowState(const Relationship& relationship);
    bool isFollowingUser() const { return outgoingRelationshipStatus == "follows"; }
    void markRefreshNeeded() override;

    const std::string& followID() const override { return id; }
    std::optional<bool> beginFollowStateChange() override;
    void followStateChanged(runtime::EventDispatcher& client, const Relationship& relationship) override;
    void followStateChangeFailed(runtime::EventDispatcher& client, const ServiceError& failure) override;

    bool isLoadingUserDetails() const { return loadingUserDetails_; }
    bool isLoadingRelationshipWithUser() const { return loadingRelationshipWithUser_; }

    // The persisted users: an array of user records. Records that are no object or have no
    // "userID" are skipped.
    static std::vector<std::shared_ptr<User>> usersFromJSON(const nlohmann::json& records);
    static nlohmann::json usersToJSON(const std::vector<std::shared_ptr<User>>& users);
    // The same from the stored text, read without building a document first (fast start-up).
    static std::vector<std::shared_ptr<User>> usersFromJSONText(std::string_view text);
    // The stored text; never throws (invalid UTF-8 is replaced).
    static std::string usersToJSONText(const std::vector<std::shared_ptr<User>>& users);

private:
    std::shared_ptr<User> self();
    void onDetailsLoaded(const AccountInfo& details);
    void onDetailsFailed(const ServiceError& failure);
    void onRelationshipLoaded(const Relationship& relationship);
    void onRelationshipFailed(const ServiceError* failure);
    void onUserSearched(const std::vector<AccountRef>& found);
    void onUserNotFound();

    bool loadingUserDetails_ = false;
    bool loadingRelationshipWithUser_ = false;
};

}  // namespace halvane
