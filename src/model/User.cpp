/*
 * Fills a user's record from the service, a comment or stored JSON, and reports changes by
 * UserEvent. Basic data, details and relationship load separately; the last two each have a
 * loaded, a refresh and a loading flag that decide between answering at once, waiting and asking.
 * Follow changes run from beginFollowStateChange to one of the two closing methods, which announce
 * the outcome on the client. The end of the code stores and restores lists of users, as a document
 * or directly as text.
 */
#include "model/User.h"

#include "model/Comment.h"
#include "model/Photo.h"
#include "service/SafeJson.h"
#include "model/StoredUsersReader.h"
#include "model/UserEvent.h"
#include "runtime/core/Log.h"
#include "service/PhotoBackend.h"

#include <algorithm>

namespace halvane {
namespace {

// The service ranks by likeness, not only exact names first: a few results leave room for the exact one.
constexpr int USER_NAME_SEARCH_COUNT = 10;

// Ignores case for A to Z only: "Ann_B" equals "ann_b", while other bytes must match exactly.
// Names of different length are unequal.
bool sameUserName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

User::User() {
    loadPhotosFunction = [](const std::string& id, std::optional<Cursor> cursor, Reply<Page<PostRecord>> onPage,
                            Fail onError) {
        PhotoBackend::instance().accountPosts(id, std::move(cursor), std::move(onPage), std::move(onError));
    };
}

// Empty when no shared_ptr owns the user, where shared_from_this would throw.
std::shared_ptr<User> User::self() { return std::static_pointer_cast<User>(weak_from_this().lock()); }

// Negative puts user1 first, so the newest photo leads: times 2000 and 1000 give 1000 - 2000 =
// -1000. Users without photos follow those with some.
double User::compareUsersChronologically(const User& user1, const User& user2) {
    const auto newest1 = user1.getMostRecentPhoto(), newest2 = user2.getMostRecentPhoto();
    if (newest1 && newest2) {
        const double difference = newest2->createdTime - newest1->createdTime;
        // NaN is not equal to itself, which is what this comparison detects.
        return difference == difference ? difference : 0;  // an unknown time sorts as a tie
    }
    if (!newest1 && !newest2) return 0;
    return newest1 ? -1 : 1;
}

void User::loadUserBasicData(std::string id, std::string userName, std::optional<std::string> firstName,
                             std::optional<std::string> lastName, std::string profilePictureURL,
                             std::optional<std::string> bio) {
    this->id = std::move(id);
    this->userName = std::move(userName);
    this->firstName = std::move(firstName);
    this->lastName = std::move(lastName);
    this->profilePictureURL = std::move(profilePictureURL);
    this->bio = std::move(bio);
    // The whole record is in place before the event, so listeners do not see half of it.
    loadedUserBasicData = true;
    UserEvent event(UserEvent::BASIC_DATA_LOADED, self());
    dispatchEvent(event);
}

void User::loadUserBasicData(const AccountRef& account) {
    loadUserBasicData(account.id, account.userName, account.firstName, account.lastName, account.avatarURL,
                      account.bio);
}

std::shared_ptr<User> User::fromAccount(const AccountRef& account) {
    auto user = std::make_shared<User>();
    // The event goes out before the caller has the user, so a listener added afterwards does not
    // hear it.
    user->loadUserBasicData(account);
    return user;
}

// A comment carries no names or bio, so any known before are cleared.
void User::loadUserBasicDataFromComment(const Comment& comment) {
    loadUserBasicData(comment.senderID, comment.senderUserName, std::nullopt, std::nullopt,
                      comment.senderProfilePictureURL, std::nullopt);
}

// Sends no event, and marks the basic data as loaded even if the id is empty; usersFromJSON drops
// such records beforehand.
void User::fromJSON(const nlohmann::json& json) {
    PhotoStream::fromJSON(json);
    id = safejson::text(json, "userID");
    userName = safejson::text(json, "userName");
    firstName = safejson::optionalText(json, "firstName");
    lastName = safejson::optionalText(json, "lastName");
    bio = safejson::optionalText(json, "bio");
    loadedUserBasicData = true;
}

nlohmann::json User::toJSON() const {
    // Writes null for a missing value, which keeps it apart from an empty text when read back.
    const auto orNull = [](const std::optional<std::string>& text) {
        return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
    };
    nlohmann::json json = PhotoStream::toJSON();
    // Set after the base's members, so it replaces a "type" written there.
    json["type"] = "User";
    json["userID"] = id;
    json["userName"] = userName;
    json["firstName"] = orNull(firstName);
    json["lastName"] = orNull(lastName);
    json["bio"] = orNull(bio);
    return json;
}

// "Ann" and "Lee" give "Ann Lee"; if either is missing or empty, the other stands alone without a
// space.
std::string User::getFullName() const {
    const std::string first = firstName.value_or(""), last = lastName.value_or("");
    if (first.empty()) return last;
    if (last.empty()) return first;
    return first + " " + last;
}

void User::fetchMorePhotos() {
    // Returns without an event: until the basic data is there, the id to ask for may be missing.
    if (!loadedUserBasicData) return;
    PhotoStream::fetchMorePhotos();
}

void User::loadUserDetails() {
    if (loadedUserDetails && !refreshUserDetails) {
        // Answers from what is already held. Unlike the event after a reply, this one is given no
        // user, so listeners must not count on it.
        UserEvent event(UserEvent::DETAILS_LOADED);
        dispatchEvent(event);
        return;
    }
    // A request is under way, and its event will serve this caller too.
    if (loadingUserDetails_) return;
    loadingUserDetails_ = true;
    std::weak_ptr<User> weak = self();
    PhotoBackend::instance().account(
        id,
        [weak](const AccountInfo& details) {
            if (auto user = weak.lock()) user->onDetailsLoaded(details);
        },
        [weak](const ServiceError& failure) {
            if (auto user = weak.lock()) user->onDetailsFailed(failure);
        });
}

void User::onDetailsLoaded(const AccountInfo& details) {
    if (!loadedUserBasicData) {
        // Sends BASIC_DATA_LOADED before the counts below are set; a listener to that event still
        // sees the old counts.
        loadUserBasicData(details);
    } else if (details.bio) {
        // A record first met in a comment or a search has no bio yet.
        bio = details.bio;
    }
    photoCount = details.posts;
    followersCount = details.followers;
    followingCount = details.following;
    loadedUserDetails = true;
    refreshUserDetails = false;
    loadingUserDetails_ = false;
    UserEvent event(UserEvent::DETAILS_LOADED, self());
    dispatchEvent(event);
}

void User::onDetailsFailed(const ServiceError& failure) {
    loadingUserDetails_ = false;
    // The details of a private account are refused.
    if (failure.kind == ServiceError::Kind::NotAllowed) {
        // The refusal is reported as DETAILS_LOADED, so listeners must look at isPrivate.
        // loadedUserDetails is not set, so a later call asks the service again.
        isPrivate = true;
        UserEvent event(UserEvent::DETAILS_LOADED, self());
        dispatchEvent(event);
    } else {
        UserEvent event(UserEvent::DETAILS_LOAD_FAILED, nullptr, &failure);
        dispatchEvent(event);
    }
}

// Works like loadUserDetails, with its own three flags, so the two requests may run at the same
// time.
void User::loadRelationshipWithUser() {
    if (loadedRelationshipWithUser && !refreshRelationshipWithUser) {
        UserEvent event(UserEvent::RELATIONSHIP_WITH_USER_LOADED);
        dispatchEvent(event);
        return;
    }
    if (loadingRelationshipWithUser_) return;
    loadingRelationshipWithUser_ = true;
    std::weak_ptr<User> weak = self();
    PhotoBackend::instance().relationship(
        id,
        [weak](const Relationship& relationship) {
            if (auto user = weak.lock()) user->onRelationshipLoaded(relationship);
        },
        [weak](const ServiceError& failure) {
            if (auto user = weak.lock()) user->onRelationshipFailed(&failure);
        });
}

void User::onRelationshipLoaded(const Relationship& relationship) {
    readFollowState(relationship);
    loadedRelationshipWithUser = true;
    refreshRelationshipWithUser = false;
    loadingRelationshipWithUser_ = false;
    UserEvent event(UserEvent::RELATIONSHIP_WITH_USER_LOADED);
    dispatchEvent(event);
}

void User::onRelationshipFailed(const ServiceError* failure) {
    loadingRelationshipWithUser_ = false;
    UserEvent event(UserEvent::RELATIONSHIP_WITH_USER_LOAD_FAILED, nullptr, failure);
    dispatchEvent(event);
}

void User::loadUserDataByUsername(const std::string& userName) {
    // Stored before the search because onUserSearched compares the results with this member.
    this->userName = userName;
    std::weak_ptr<User> weak = self();
    PhotoBackend::instance().searchAccounts(
        userName, USER_NAME_SEARCH_COUNT,
        [weak](const std::vector<AccountRef>& found) {
            if (auto user = weak.lock()) user->onUserSearched(found);
        },
        [weak](const ServiceError&) {
            // A failed search ends the same way as one without a match.
            if (auto user = weak.lock()) user->onUserNotFound();
        });
}

void User::onUserSearched(const std::vector<AccountRef>& found) {
    // Another account whose name merely starts the same is not the one mentioned.
    const auto match = std::find_if(found.begin(), found.end(), [&](const AccountRef& account) {
        // A match without an id is passed over, since later requests are made by id.
        return sameUserName(account.userName, userName) && !account.id.empty();
    });
    if (match == found.end()) {
        onUserNotFound();
        return;
    }
    // Replaces the typed name with the service's spelling and sends BASIC_DATA_LOADED.
    loadUserBasicData(*match);
}

void User::onUserNotFound() {
    runtime::log::debug("Can't find user by username");
    noMorePhotos = true;
    UserEvent event(UserEvent::BASIC_DATA_LOAD_FAILED, self());
    dispatchEvent(event);
}

// A side the reply leaves out keeps its earlier status. The word "none" matters beyond display:
// beginFollowStateChange compares with it.
void User::readFollowState(const Relationship& relationship) {
    if (relationship.outgoing) {
        const FollowState state = *relationship.outgoing;
        outgoingRelationshipStatus = state == FollowState::Follows     ? "follows"
                                     : state == FollowState::Requested ? "requested"
                                                                       : "none";
    }
    if (relationship.incoming) {
        const FollowState state = *relationship.incoming;
        incomingRelationshipStatus = state == FollowState::Follows     ? "followed_by"
                                     : state == FollowState::Requested ? "requested_by"
                                                                       : "none";
    }
}

// Gives no value while a change is running, true to follow and false to withdraw: "none" gives
// true, "follows" and "requested" give false. The caller must finish with followStateChanged or
// followStateChangeFailed, or the flag stays set and later changes are turned away.
std::optional<bool> User::beginFollowStateChange() {
    if (changingFollowState) return std::nullopt;
    changingFollowState = true;
    // A pending request to a private account is withdrawn, like a follow.
    return outgoingRelationshipStatus == "none";
}

void User::followStateChanged(runtime::EventDispatcher& client, const Relationship& relationship) {
    readFollowState(relationship);
    // Cleared before the event, so a listener may begin the next change at once.
    changingFollowState = false;
    UserEvent event(UserEvent::FOLLOW_STATE_CHANGED, self());
    client.dispatchEvent(event);
    // The follower count shown changed with it: the service's own count replaces it.
    if (loadedUserDetails) {
        // Without this flag loadUserDetails would answer with the count it already has.
        refreshUserDetails = true;
        loadUserDetails();
    }
}

// The stored statuses are untouched, so the user still shows the state from before the attempt.
void User::followStateChangeFailed(runtime::EventDispatcher& client, const ServiceError& failure) {
    changingFollowState = false;
    UserEvent event(UserEvent::FOLLOW_STATE_CHANGE_FAILED, self(), &failure);
    client.dispatchEvent(event);
}

// Sends nothing itself. The values held remain until the next load calls, which then ask the
// service again.
void User::markRefreshNeeded() {
    PhotoStream::markRefreshNeeded();
    refreshRelationshipWithUser = true;
    refreshUserDetails = true;
}

// Reads the decoded form of what StoredUsersReader reads from text; a change to the fields or to
// the skipping of records belongs in both. Anything but a list gives no users.
std::vector<std::shared_ptr<User>> User::usersFromJSON(const nlohmann::json& records) {
    std::vector<std::shared_ptr<User>> users;
    if (!records.is_array()) return users;
    users.reserve(records.size());
    for (const nlohmann::json& record : records) {
        if (safejson::text(record, "userID").empty()) continue;
        auto user = std::make_shared<User>();
        user->fromJSON(record);
        users.push_back(std::move(user));
    }
    return users;
}

// The list must hold no null pointers, here and in usersToJSONText, as both dereference each
// entry.
nlohmann::json User::usersToJSON(const std::vector<std::shared_ptr<User>>& users) {
    nlohmann::json records = nlohmann::json::array();
    for (const auto& user : users) records.push_back(user->toJSON());
    return records;
}

std::vector<std::shared_ptr<User>> User::usersFromJSONText(std::string_view text) {
    return StoredUsersReader::read(text);
}

// Writes the text directly, without building a document first. The keys must stay those that
// fromJSON and StoredUsersReader look for.
std::string User::usersToJSONText(const std::vector<std::shared_ptr<User>>& users) {
    std::string out;
    // Only a size hint to avoid repeated growth; longer text still fits.
    out.reserve(users.size() * JSON_MAX_PHOTOS_COUNT * 700);
    // Starts with a comma, so it may be used only after a first member has been written. A plain
    // string such as the id becomes a filled optional and is never written as null.
    const auto text = [&out](std::string_view key, const std::optional<std::string>& value) {
        out += ",\"";
        out += key;
        out += "\":";
        if (value)
            safejson::appendQuoted(out, *value);
        else
            out += "null";
    };
    out += '[';
    for (std::size_t u = 0; u < users.size(); ++u) {
        const User& user = *users[u];
        if (u) out += ',';
        out += user.wasLoaded ? "{\"wasLoaded\":true,\"photos\":[" : "{\"wasLoaded\":false,\"photos\":[";
        // Photos beyond the limit are left out, so a restored user may hold fewer than before.
        const std::size_t count = std::min(user.photos.size(), static_cast<std::size_t>(JSON_MAX_PHOTOS_COUNT));
        for (std::size_t p = 0; p < count; ++p) {
            if (p) out += ',';
            user.photos[p]->appendJSONText(out);
        }
        out += "],\"type\":\"User\"";
        text("userID", user.id);
        text("userName", user.userName);
        text("firstName", user.firstName);
        text("lastName", user.lastName);
        text("bio", user.bio);
        out += '}';
    }
    out += ']';
    return out;
}

}  // namespace halvane
