// What the refresh files from the feed: the newest-photo mark around newly followed accounts, posts
// of one second, accounts that had no photos and records that are not photos.
#include "support/RefreshApp.h"

#include "model/Photo.h"
#include "model/User.h"
#include "service/v1/Instagram.h"
#include "shell/MainWindow.h"
#include "shell/UserData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace halvane::test {
namespace {

std::vector<std::shared_ptr<User>> savedUsers() {
    const auto& text = UserData::instance().usersJSON;
    return text ? User::usersFromJSONText(*text) : std::vector<std::shared_ptr<User>>{};
}

std::shared_ptr<User> savedUser(const std::string& id) {
    for (auto& user : savedUsers())
        if (user->id == id) return user;
    return nullptr;
}

// How often the user holds a photo of that id; 0 for no user.
int copiesOf(const std::shared_ptr<User>& user, const std::string& photoID) {
    if (!user) return 0;
    const auto& photos = user->getPhotos();
    return int(std::count_if(photos.begin(), photos.end(), [&](const auto& photo) { return photo->id == photoID; }));
}

std::shared_ptr<Photo> photoOf(const std::shared_ptr<User>& user, const std::string& photoID) {
    if (!user) return nullptr;
    for (const auto& photo : user->getPhotos())
        if (photo->id == photoID) return photo;
    return nullptr;
}

// The followed accounts with photos, the user's own left out, newest first.
std::vector<std::shared_ptr<User>> othersWithPhotos(RefreshApp& t) {
    std::vector<std::shared_ptr<User>> found;
    for (const auto& user : t.users())
        if (user->getPhotoCount() > 0 && user->id != t.service.demoUserId()) found.push_back(user);
    return found;
}

bool changeFollowState(RefreshApp& t, const std::shared_ptr<User>& user) {
    bool done = false;
    Instagram::instance().changeUserFollowState(user, [&] { done = true; }, [&] { done = true; });
    return t.framesUntil([&] { return done; });
}

// A known account posts, then an account that comes in is newer still: the feed reads down to the
// mark as it stood before the newcomer, so the known account's post is filed; the mark ends on the
// newest photo of all.
TEST(RefreshFeedE2E, ANewlyFollowedAccountDoesNotHideAKnownAccountsNewPost) {
    for (const bool inTheApp : {false, true}) {
        SCOPED_TRACE(inTheApp ? "followed in the app" : "followed on the service between two refreshes");
        RefreshApp t;
        const std::string demo = t.service.demoUserId();
        t.start();
        ASSERT_TRUE(t.untilRefreshEnded(0));
        const auto candidates = othersWithPhotos(t);
        ASSERT_GE(candidates.size(), 2u);
        const std::string known = candidates[1]->id, newcomer = candidates[0]->id;
        const std::string newcomerName = candidates[0]->userName;
        t.service.unfollow(demo, newcomer);
        ASSERT_TRUE(t.refresh());
        ASSERT_FALSE(t.userWithID(newcomer));

        const auto now = t.service.nowSeconds();
        const std::string older = t.service.postMedia(known, "older", false, now);
        const std::string newer = t.service.postMedia(newcomer, "newer", false, now + 1);
        if (inTheApp) {
            // As the account's screen has it: its photos loaded, then the follow button.
            auto user = std::make_shared<User>();
            user->loadUserBasicData(newcomer, newcomerName, std::nullopt, std::nullopt, "", std::nullopt);
            user->fetchMorePhotos();
            ASSERT_TRUE(t.framesUntil([&] { return user->loadedPhotos && !user->isFetchingMorePhotos(); }));
            ASSERT_EQ(user->getMostRecentPhoto()->id, newer);
            user->outgoingRelationshipStatus = "none";
            ASSERT_TRUE(changeFollowState(t, user));
            ASSERT_TRUE(t.userWithID(newcomer));
        } else {
            t.service.follow(demo, newcomer);
        }
        ASSERT_TRUE(t.refresh());

        const auto photo = photoOf(t.userWithID(known), older);
        EXPECT_TRUE(photo && photo->isNew);
        EXPECT_EQ(copiesOf(t.userWithID(newcomer), newer), 1);
        EXPECT_EQ(UserData::instance().newestPhotoID, newer);
        EXPECT_EQ(copiesOf(savedUser(known), older), 1);
    }
}

// Two posts of one second: the feed hands the older twin back on every refresh (its time equals the
// mark's), and it is still held once, in memory and in the store.
TEST(RefreshFeedE2E, TwoPostsInOneSecondAreFiledOnceEach) {
    RefreshApp t;
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    const std::string owner = othersWithPhotos(t).back()->id;
    const auto second = t.service.nowSeconds();
    const std::string first = t.service.postMedia(owner, "first twin", false, second);
    const std::string last = t.service.postMedia(owner, "second twin", false, second);
    for (int refresh = 1; refresh <= 4; ++refresh) {
        SCOPED_TRACE("refresh " + std::to_string(refresh));
        ASSERT_TRUE(t.refresh());
        for (const auto& id : {first, last}) {
            EXPECT_EQ(copiesOf(t.userWithID(owner), id), 1) << id;
            EXPECT_EQ(copiesOf(savedUser(owner), id), 1) << id;
        }
        // The feed lists the later twin first; the mark stays on it.
        EXPECT_EQ(UserData::instance().newestPhotoID, last);
    }
}

// An account that had no photos: its first posts are new, whether the app restarted in between
// (the stored empty stream) or not.
TEST(RefreshFeedE2E, AnAccountsFirstPostsAreNewWithOrWithoutARestart) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "after a restart" : "in the same run");
        RefreshApp t;
        const std::string quiet = t.service.seedInfo().noPostsIds.at(0);
        t.start();
        ASSERT_TRUE(t.untilRefreshEnded(0));
        ASSERT_TRUE(t.userWithID(quiet));
        ASSERT_EQ(t.userWithID(quiet)->getPhotoCount(), 0);

        const std::string posted = t.service.postMedia(quiet, "first post");
        if (restart) {
            t.stop();
            t.start();
            ASSERT_TRUE(t.untilRefreshEnded(0));
        } else {
            ASSERT_TRUE(t.refresh());
        }
        const auto photo = photoOf(t.userWithID(quiet), posted);
        ASSERT_TRUE(photo);
        EXPECT_TRUE(photo->isNew);
    }
}

// A record of the feed that is not a photo is skipped; the feed goes on to its next page.
TEST(RefreshFeedE2E, ARecordThatIsNotAPhotoIsSkipped) {
    const nlohmann::json broken[] = {42, "photo", nullptr, {{"type", "image"}, {"caption", nullptr}}};
    for (const auto& record : broken) {
        SCOPED_TRACE(record.dump());
        RefreshApp t;
        t.start();
        ASSERT_TRUE(t.untilRefreshEnded(0));
        const auto owners = othersWithPhotos(t);
        // More than a page of the feed (20).
        std::vector<std::pair<std::string, std::string>> posted;
        for (int i = 0; i < 21; ++i) {
            const std::string owner = owners[std::size_t(i) % owners.size()]->id;
            posted.emplace_back(owner, t.service.postMedia(owner, "post " + std::to_string(i)));
        }
        auto fault = makeFault(FEED_PATH, photoservice::FaultKind::ExtraRecords, 0, 200, 1);
        fault.records = nlohmann::json::array({record});
        t.service.addFault(fault);
        t.service.clearRequestLog();
        ASSERT_TRUE(t.refresh());
        EXPECT_TRUE(t.messages().empty());
        EXPECT_EQ(t.requests(FEED_PATH).size(), 2u);
        for (const auto& [owner, id] : posted) EXPECT_EQ(copiesOf(t.userWithID(owner), id), 1) << id;
        EXPECT_EQ(UserData::instance().newestPhotoID, posted.back().second);
    }
}

}  // namespace
}  // namespace halvane::test
