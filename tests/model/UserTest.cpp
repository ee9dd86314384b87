/*
 * Covers the user model from loading and announcing its basic data to sorting, storing and sharing
 * users. Users get their data from plain values, v1 accounts or stored records, and keep photos of
 * which the newest decides their place in a list. The cache tests then show that lookups by
 * different routes lead to one shared object per id until the cache is cleared.
 */
#include "model/User.h"

#include "model/Comment.h"
#include "model/ModelFixtures.h"
#include "service/SafeJson.h"
#include "model/Tag.h"
#include "model/UserEvent.h"
#include "model/UsersAndTagsCache.h"
#include "service/v1/WireRecords.h"

#include <gtest/gtest.h>

using namespace halvane;
using halvane::test::photoAt;
using Json = nlohmann::json;

namespace {

// Gives a user without photos for an empty value, otherwise one with two photos. The older is
// added first, so the newest time cannot simply be taken from the first photo added.
std::shared_ptr<User> userWithNewest(std::optional<double> newest) {
    auto user = std::make_shared<User>();
    if (newest) {
        user->addPhoto(photoAt("old", *newest - 10));
        user->addPhoto(photoAt("new", *newest));
    }
    return user;
}

TEST(UserTest, CompareUsersChronologically) {
    struct Case {
        std::optional<double> first, second;
        double expected;
    };
    // The result is the second time minus the first: 500 against 300 gives -200, which sorts the
    // more recent user first. A user without photos goes behind one that has some, with -1 or 1 in
    // place of a difference, and two such users are equal.
    for (const Case& c : std::vector<Case>{{500, 300, -200},
                                           {300, 500, 200},
                                           {400, 400, 0},
                                           {std::nullopt, std::nullopt, 0},
                                           {100, std::nullopt, -1},
                                           {std::nullopt, 100, 1}}) {
        EXPECT_DOUBLE_EQ(User::compareUsersChronologically(userWithNewest(c.first), userWithNewest(c.second)),
                         c.expected);
    }
}

TEST(UserTest, LocalRecordRoundTrip) {
    auto user = std::make_shared<User>();
    user->loadUserBasicData("42", "anna", "Anna", std::nullopt, "http://img.test/anna.jpg", "bio\nline");
    user->addPhoto(photoAt("1_42", 1000));
    user->wasLoaded = true;
    // This count and the relationship status below are set so the test can show that neither is
    // stored: after the round trip they are back at 0 and empty.
    user->photoCount = 9;
    user->outgoingRelationshipStatus = "follows";

    // Going through dump and parse tests the record as actual text, including the line break in
    // the bio.
    const Json records = safejson::parse(safejson::dump(User::usersToJSON({user})));
    const Json& record = records[0];
    EXPECT_EQ(record["type"], "User");
    // A missing last name is written as null, whereas the picture address below is left out of the
    // record altogether.
    EXPECT_TRUE(record["lastName"].is_null());
    EXPECT_FALSE(record.contains("profilePictureURL"));

    const auto restored = User::usersFromJSON(records);
    ASSERT_EQ(restored.size(), 1u);
    const User& back = *restored[0];
    EXPECT_EQ(back.id, "42");
    EXPECT_EQ(back.userName, "anna");
    EXPECT_EQ(back.firstName, "Anna");
    EXPECT_EQ(back.lastName, std::nullopt);
    EXPECT_EQ(back.bio, "bio\nline");
    EXPECT_TRUE(back.loadedUserBasicData);
    EXPECT_TRUE(back.wasLoaded);
    EXPECT_EQ(back.profilePictureURL, "");
    EXPECT_EQ(back.photoCount, 0);
    EXPECT_EQ(back.outgoingRelationshipStatus, "");
    // getPhotoCount counts the photos held here, unlike the member photoCount, which was 9 before
    // storing and is 0 now.
    EXPECT_EQ(back.getPhotoCount(), 1);
    // With no last name the full name has no trailing space.
    EXPECT_EQ(back.getFullName(), "Anna");
}

TEST(UserTest, BasicDataIsAnnounced) {
    auto user = std::make_shared<User>();
    std::shared_ptr<User> announced;
    auto subscription = user->addEventListener<UserEvent>(UserEvent::BASIC_DATA_LOADED,
                                                          [&](UserEvent& event) { announced = event.user; });
    user->loadUserBasicData(v1::accountFrom(Json::parse(
        R"({"id":7,"username":"bob","first_name":"Bob","last_name":"Brown","profile_picture":"http://p","bio":null})")));
    // Already set when loadUserBasicData returns, so the event is delivered during the call, and
    // it carries the very user that was loaded.
    EXPECT_EQ(announced, user);
    // The account gives its id as the number 7, and the user holds it as text.
    EXPECT_EQ(user->id, "7");
    EXPECT_EQ(user->getFullName(), "Bob Brown");
    EXPECT_EQ(user->profilePictureURL, "http://p");
    EXPECT_EQ(user->bio, std::nullopt);
}

// fetchMorePhotos needs the basic data first; without it the call returns and leaves no fetch
// marked as running.
TEST(UserTest, UserWithoutBasicDataAsksForNoPage) {
    auto user = std::make_shared<User>();
    user->fetchMorePhotos();  // would need the client if it asked
    EXPECT_FALSE(user->isFetchingMorePhotos());
}

TEST(UserTest, MarkRefreshNeededMakesDetailsAndRelationshipStale) {
    User user;
    user.markRefreshNeeded();
    EXPECT_TRUE(user.refreshUserDetails);
    EXPECT_TRUE(user.refreshRelationshipWithUser);
}

// Of the two outgoing states tried, follows counts as following and requested does not. The second
// record has no incoming status, and the user still reads none afterwards.
TEST(UserTest, FollowState) {
    User user;
    user.readFollowState(v1::relationshipFrom(Json::parse(R"({"outgoing_status":"follows","incoming_status":"none"})")));
    EXPECT_TRUE(user.isFollowingUser());
    EXPECT_EQ(user.incomingRelationshipStatus, "none");
    user.readFollowState(v1::relationshipFrom(Json::parse(R"({"outgoing_status":"requested"})")));
    EXPECT_FALSE(user.isFollowingUser());
    EXPECT_EQ(user.incomingRelationshipStatus, "none");
}

// The id alone decides a match: basic data, account and comment sender with id 7 all lead to the
// same object, even when the name given differs.
TEST(UsersAndTagsCacheTest, LookupsReturnTheSameObjectUntilClear) {
    UsersAndTagsCache cache;
    const auto byData = cache.getUserByBasicData("7", "bob", "http://p");
    EXPECT_EQ(byData->userName, "bob");
    EXPECT_TRUE(byData->loadedUserBasicData);
    EXPECT_EQ(cache.getUserByBasicData("7", "other", ""), byData);
    EXPECT_EQ(cache.getUserByAccount(v1::accountFrom(Json::parse(R"({"id":"7","username":"bob"})"))), byData);
    Comment comment;
    comment.senderID = "7";
    EXPECT_EQ(cache.getUserByComment(comment), byData);

    // Id 8 is not known yet, so the cache makes a user from the comment, which supplies a user
    // name but no first name.
    comment.senderID = "8";
    comment.senderUserName = "cid";
    const auto byComment = cache.getUserByComment(comment);
    EXPECT_NE(byComment, byData);
    EXPECT_EQ(byComment->userName, "cid");
    EXPECT_EQ(byComment->firstName, std::nullopt);

    const auto tag = cache.getTagByID("sunset");
    EXPECT_EQ(tag->id, "sunset");
    EXPECT_EQ(cache.getTagByID("sunset"), tag);

    cache.clear();
    // byData is still held here, so its address cannot be reused and a different pointer does
    // prove that a new object was made.
    EXPECT_NE(cache.getUserByBasicData("7", "bob", ""), byData);
    EXPECT_NE(cache.getTagByID("sunset"), tag);
    EXPECT_EQ(byData->id, "7");  // still valid for whoever holds it
}

// A second initInstance replaces the cache instead of keeping it, so the same tag id gives a new
// object.
TEST(UsersAndTagsCacheTest, InstanceIsRecreatedByInitInstance) {
    UsersAndTagsCache::initInstance();
    auto tag = UsersAndTagsCache::instance().getTagByID("x");
    UsersAndTagsCache::initInstance();
    EXPECT_NE(UsersAndTagsCache::instance().getTagByID("x"), tag);
    // Also leaves no shared instance behind for tests that run later.
    UsersAndTagsCache::resetInstance();
    EXPECT_FALSE(UsersAndTagsCache::hasInstance());
}

}  // namespace
