// The refresh cycle of the whole app against the stand-in service over loopback.
#include "support/RefreshApp.h"
#include "support/TreeQueries.h"

#include "controls/LabelButton.h"
#include "controls/MessageBox.h"
#include "graphics/ImageRepository.h"
#include "graphics/ImageRepositoryEvent.h"
#include "lists/PhotoStreamsList.h"
#include "model/Photo.h"
#include "model/User.h"
#include "service/v1/Instagram.h"
#include "service/WebViewCloseBar.h"
#include "shell/MainWindow.h"
#include "shell/RefreshCycle.h"
#include "shell/UserData.h"

#include "runtime/store/LocalDatabase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace halvane::test {
namespace {

using photoservice::FaultKind;

// A set drops duplicates and order. Tests compare its size with the list's to prove that no
// account is listed twice.
std::set<std::string> idsOf(const std::vector<std::shared_ptr<User>>& users) {
    std::set<std::string> ids;
    for (const auto& user : users) ids.insert(user->id);
    return ids;
}

// Parses new objects from the text that UserData holds, so its results can be compared with the
// live users by id but not by pointer. Gives an empty list when nothing was saved.
std::vector<std::shared_ptr<User>> savedUsers() {
    const auto& text = UserData::instance().usersJSON;
    return text ? User::usersFromJSONText(*text) : std::vector<std::shared_ptr<User>>{};
}

// Compares neighbours only, which is enough for a sorted list. Equal users may stand in either
// order, and a list of none or one passes.
bool newestFirst(const std::vector<std::shared_ptr<User>>& users) {
    for (std::size_t i = 1; i < users.size(); ++i)
        if (User::compareUsersChronologically(users[i - 1], users[i]) > 0) return false;
    return true;
}

TEST(RefreshE2E, FirstStartLoadsEveryAccountThenASecondStartReadsOnlyTheNewPartOfTheFeed) {
    auto options = RefreshApp::smallService();
    options.latencyMs = 20;  // the loads overlap
    RefreshApp t(options);
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));

    const auto info = t.service.seedInfo();
    EXPECT_FALSE(t.requests("/oauth/authorize/?").empty());
    EXPECT_EQ(t.refreshEnds, 1);
    EXPECT_GE(t.refreshStarts, 2);  // the log-in, then the refresh it carried on with
    EXPECT_FALSE(t.window().loadingSprite()->visible());
    EXPECT_TRUE(t.messages().empty());

    auto& users = t.users();
    // One more than the followed accounts, because the signed-in account is listed as well.
    EXPECT_EQ(users.size(), std::size_t(info.followedCount + 1));
    EXPECT_EQ(idsOf(users).size(), users.size());
    EXPECT_TRUE(idsOf(users).contains(info.demoUserId));
    for (const auto& user : users) EXPECT_TRUE(user->wasLoaded) << user->userName;
    EXPECT_TRUE(newestFirst(users));

    const auto media = t.requests(ANY_MEDIA_PATH);
    EXPECT_EQ(media.size(), users.size());
    // Equality checks both sides: the loads do run in parallel, and no more of them than the limit
    // allows. The latency set above makes the overlap certain enough to measure.
    EXPECT_EQ(t.service.maxConcurrentRequests(ANY_MEDIA_PATH), RefreshCycle::MAX_USERS_TOO_LOAD_AT_ONCE);
    const auto feed = t.requests(FEED_PATH);
    ASSERT_EQ(feed.size(), 1u);
    // The feed is asked for only after the last account has loaded; an earlier start would find
    // accounts still without their photos.
    for (const auto& load : media) EXPECT_LE(load.end, feed[0].start);

    // Saved, with the mark on the newest photo of all.
    auto saved = savedUsers();
    EXPECT_EQ(idsOf(saved), idsOf(users));
    ASSERT_TRUE(users.front()->getMostRecentPhoto());
    // The users are sorted newest first, so the first user's latest photo is the newest of all.
    EXPECT_EQ(UserData::instance().newestPhotoID, users.front()->getMostRecentPhoto()->id);

    const auto firstIDs = idsOf(users);
    t.stop();
    // Leaves only the second start's requests in the log, so that the empty results below mean
    // something.
    t.service.clearRequestLog();
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_TRUE(t.requests("/oauth/.*").empty());  // the stored token
    // The accounts come from the store with their photos, and one page of the feed is enough to
    // reach the saved mark.
    EXPECT_TRUE(t.requests(ANY_MEDIA_PATH).empty());
    EXPECT_EQ(t.requests(FEED_PATH).size(), 1u);
    EXPECT_EQ(idsOf(t.users()), firstIDs);
    EXPECT_FALSE(t.window().isLoading);
}


TEST(RefreshE2E, ChangesOnTheServiceShowAfterTheNextRefresh) {
    RefreshApp t;
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    const std::string demo = t.service.demoUserId();
    auto lena = t.userNamed("lena.hoffmann");
    ASSERT_TRUE(lena);
    // A copy, since the refresh adds to the photos of this same user and the old count is needed
    // afterwards.
    const auto olderPhotos = lena->getPhotos();

    // New posts: filed under their owner, flagged new, the newest becomes the mark.
    std::vector<std::string> posted;
    for (int i = 0; i < 3; ++i) posted.push_back(t.service.postMedia(lena->id, "new " + std::to_string(i)));
    t.service.clearRequestLog();
    const long long writes = t.databaseWrites();
    ASSERT_TRUE(t.refresh());
    EXPECT_TRUE(t.requests(ANY_MEDIA_PATH).empty());
    EXPECT_EQ(t.requests(FEED_PATH).size(), 1u);
    // Compares pointers: the refresh moves the known user to the front and does not replace it.
    EXPECT_EQ(t.users().front(), lena);
    const auto& photos = lena->getPhotos();
    ASSERT_EQ(photos.size(), olderPhotos.size() + 3);
    for (int i = 0; i < 3; ++i) {
        // The ids were collected oldest first and the photos stand newest first, so photos[0] is
        // posted[2] and photos[2] is posted[0].
        EXPECT_EQ(photos[i]->id, posted[2 - i]);
        EXPECT_TRUE(photos[i]->isNew);
    }
    // The flag belongs to the photos above the old mark, so those of the first load must not carry
    // it.
    for (std::size_t i = 3; i < photos.size(); ++i) EXPECT_FALSE(photos[i]->isNew) << photos[i]->id;
    EXPECT_EQ(UserData::instance().newestPhotoID, posted.back());
    EXPECT_GT(t.databaseWrites(), writes);
    auto saved = savedUsers();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.front()->id, lena->id);
    EXPECT_EQ(saved.front()->getMostRecentPhoto()->id, posted.back());

    // Unfollowed on the service: gone, also from the store.
    t.service.unfollow(demo, lena->id);
    ASSERT_TRUE(t.refresh());
    EXPECT_FALSE(t.userWithID(lena->id));
    EXPECT_FALSE(idsOf(savedUsers()).contains(lena->id));

    // Followed again: a new account, loaded once.
    t.service.clearRequestLog();
    EXPECT_EQ(t.service.follow(demo, lena->id), "follows");
    ASSERT_TRUE(t.refresh());
    auto back = t.userWithID(lena->id);
    ASSERT_TRUE(back);
    // lena still holds the old object, so its address cannot be used again and different pointers
    // do mean a new object.
    EXPECT_NE(back, lena);
    EXPECT_TRUE(back->wasLoaded);
    // Together with the next line: a single load in all, and it is hers. The accounts already
    // known are not loaded again.
    EXPECT_EQ(t.requests(ANY_MEDIA_PATH).size(), 1u);
    EXPECT_EQ(t.requests(mediaPath(lena->id)).size(), 1u);
    ASSERT_TRUE(back->getMostRecentPhoto());
    EXPECT_EQ(back->getMostRecentPhoto()->id, posted.back());
    EXPECT_FALSE(t.window().isLoading);
}

// The follow list [A, C] against the users [A, B, D]: A stays (the same object), B and D go, C is
// new. Ids of different lengths order differently as texts and as numbers.
TEST(RefreshE2E, MergeKeepsKnownUsersDropsUnfollowedOnesAndAddsNewOnes) {
    RefreshApp t;
    const auto info = t.service.seedInfo();
    const std::string demo = info.demoUserId;
    // Unfollowed before the start, so that the first refresh does not know this account and the
    // second one has to add it.
    const std::string c = info.noPostsIds[0];
    t.service.unfollow(demo, c);
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    ASSERT_FALSE(t.userWithID(c));

    auto b = t.userNamed("zoe_muller");
    ASSERT_TRUE(b);
    t.service.unfollow(demo, b->id);
    t.service.follow(demo, c);
    // Filled before the strays are added. Holding the users here keeps the old objects alive,
    // which gives the pointer comparison below its meaning.
    std::vector<std::shared_ptr<User>> kept;
    for (const auto& user : t.users())
        if (user != b) kept.push_back(user);
    // Accounts the service never had: before, between and after the real ids as texts.
    for (std::string id : {"1", "5", "99999999999999"}) {
        // Put straight into the live list, so the merge meets users that the follow list does not
        // contain and has to drop them like the unfollowed one. Adding them at the end also leaves
        // the list unsorted by id.
        auto stray = std::make_shared<User>();
        stray->loadUserBasicData(id, "stray" + id, std::nullopt, std::nullopt, "", std::nullopt);
        t.users().push_back(stray);
    }

    ASSERT_TRUE(t.refresh());
    auto expected = idsOf(kept);
    expected.insert(c);
    EXPECT_EQ(idsOf(t.users()), expected);
    // The set comparison above would hide an account listed twice; the count does not.
    EXPECT_EQ(t.users().size(), expected.size());
    for (const auto& user : kept)
        EXPECT_EQ(t.userWithID(user->id), user) << "kept as the same object: " << user->userName;
    auto added = t.userWithID(c);
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->wasLoaded);
    // The log has not been cleared since the start, so this counts the whole test: no load while
    // the account was unfollowed, and one after it was added.
    EXPECT_EQ(t.requests(mediaPath(c)).size(), 1u);
    EXPECT_EQ(idsOf(savedUsers()), expected);
}

TEST(RefreshE2E, AFollowListOfFivePagesIsMergedOnceAndItsAccountsLoadedTenAtATime) {
    auto options = RefreshApp::smallService();
    // 250 accounts in five pages are 50 to a page. The signed-in account makes the 251 expected
    // below.
    options.seedSize.followedAccounts = 250;
    options.seedSize.otherAccounts = 4;
    options.seedSize.posts = 400;
    options.latencyMs = 30;  // the first ten are surely in flight together
    RefreshApp t(options);
    t.start();
    // 251 loads at ten a time need at least 26 rounds of 30 ms, about 0.8 seconds of latency
    // alone, so this test gets a longer limit than the others.
    ASSERT_TRUE(t.untilRefreshEnded(0, std::chrono::seconds(60)));

    const auto follows = t.requests(FOLLOWS_PATH);
    ASSERT_EQ(follows.size(), 5u);
    for (std::size_t i = 1; i < follows.size(); ++i) {
        // Each page starts after the one before has ended, since the address of a page comes with
        // the previous answer.
        EXPECT_LE(follows[i - 1].end, follows[i].start);
        EXPECT_NE(follows[i].query, follows[i - 1].query);  // the next page's address
    }
    EXPECT_EQ(t.users().size(), 251u);
    // No account may be lost or doubled where one page meets the next.
    EXPECT_EQ(idsOf(t.users()).size(), 251u);

    const auto media = t.requests(ANY_MEDIA_PATH);
    EXPECT_EQ(media.size(), 251u);
    EXPECT_EQ(t.service.maxConcurrentRequests(ANY_MEDIA_PATH), RefreshCycle::MAX_USERS_TOO_LOAD_AT_ONCE);
    // The merge ran after the last page; the feed after the last load.
    const auto feed = t.requests(FEED_PATH);
    ASSERT_FALSE(feed.empty());
    // Had the merge run after each page, some accounts would have begun to load before the last
    // page arrived.
    for (const auto& load : media) {
        EXPECT_LE(follows.back().end, load.start);
        EXPECT_LE(load.end, feed.front().start);
    }
    EXPECT_EQ(savedUsers().size(), 251u);
}

// The users are saved after the merge and its loads; an empty feed brings nothing to save again.
TEST(RefreshE2E, AnEmptyFeedListsTheUsersWithoutAnotherSave) {
    auto options = RefreshApp::smallService();
    options.seedSize.posts = 0;
    RefreshApp t(options);
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_EQ(t.users().size(), std::size_t(t.service.seedInfo().followedCount + 1));
    EXPECT_EQ(savedUsers().size(), t.users().size());  // saved once all were loaded

    const long long beforeSave = t.databaseWrites();
    // Measures what one save costs in database writes, so the test need not know the number.
    t.window().saveUsersToUserData();
    const long long oneSave = t.databaseWrites() - beforeSave;
    const long long writes = t.databaseWrites();
    t.service.clearRequestLog();
    ASSERT_TRUE(t.refresh());
    EXPECT_EQ(t.requests(FEED_PATH).size(), 1u);
    // Exactly one save: the one after the merge. A second one after the empty feed would double
    // the difference.
    EXPECT_EQ(t.databaseWrites() - writes, oneSave);
    // With no photo at all the mark stays at "0".
    EXPECT_EQ(UserData::instance().newestPhotoID, "0");
    EXPECT_TRUE(t.messages().empty());
}

// The feed ends before it reaches the newest photo known: everything is loaded again, and the
// photos newer than the old mark are flagged new.
TEST(RefreshE2E, AFeedThatRunsOutAboveTheMarkReloadsEveryAccount) {
    auto options = RefreshApp::smallService();
    options.seedSize.posts = 50;
    RefreshApp t(options);
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    const auto before = idsOf(t.users());
    // Held as a pointer to keep the old object alive, so that the comparison after the reload can
    // tell new objects from old ones.
    const auto firstUser = t.users().front();

    // A mark older than every post, as after a long absence.
    auto& userData = UserData::instance();
    // No post has this id, so the feed is read to its end without meeting the mark. The early time
    // makes each photo on the service newer than the mark, which is why they must all be flagged
    // new.
    userData.newestPhotoID = "1_1";
    userData.newestPhotoCreatedTime = 1000;
    t.service.clearRequestLog();
    const int ends = t.refreshEnds;
    ASSERT_TRUE(t.refresh());
    // The reload belongs to the same cycle, so listeners hear of one end and not two.
    EXPECT_EQ(t.refreshEnds, ends + 1);

    const auto feed = t.requests(FEED_PATH);
    ASSERT_GE(feed.size(), 3u);  // every page, then the first page once more after the reload
    EXPECT_EQ(t.requests(ANY_MEDIA_PATH).size(), before.size());
    EXPECT_EQ(idsOf(t.users()), before);
    EXPECT_NE(t.userWithID(firstUser->id), firstUser);  // new objects
    std::size_t photoCount = 0;
    for (const auto& user : t.users()) {
        // Photos can arrive twice, from the account's own load and from the feed read after it. A
        // set smaller than the list would show one that was filed twice.
        std::set<std::string> ids;
        for (const auto& photo : user->getPhotos()) {
            EXPECT_TRUE(photo->isNew) << photo->id;
            ids.insert(photo->id);
            ++photoCount;
        }
        EXPECT_EQ(ids.size(), user->getPhotos().size()) << user->userName;
    }
    EXPECT_GT(photoCount, 0u);
    ASSERT_TRUE(t.users().front()->getMostRecentPhoto());
    EXPECT_EQ(userData.newestPhotoID, t.users().front()->getMostRecentPhoto()->id);
    EXPECT_EQ(savedUsers().size(), before.size());
}

// An account followed after the follow list was read posts before the feed is read: its photo has
// no strip and is dropped.
TEST(RefreshE2E, AFeedPhotoOfAnAccountNotAmongTheUsersIsDropped) {
    RefreshApp t;
    const std::string demo = t.service.demoUserId();
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    auto lena = t.userNamed("lena.hoffmann");
    ASSERT_TRUE(lena);
    // Removes the account from the users first, so that the refresh below starts without a strip
    // for it.
    t.service.unfollow(demo, lena->id);
    ASSERT_TRUE(t.refresh());
    ASSERT_FALSE(t.userWithID(lena->id));

    // The kind None lets the request succeed; the fault only slows the feed down, which leaves
    // time to follow and post before its answer.
    t.service.addFault(makeFault(FEED_PATH, FaultKind::None, 300, 500, 1));
    t.service.clearRequestLog();
    const int ends = t.refreshEnds;
    t.window().refresh();
    // Once the feed request is in the log the follow list has been read, so the follow made next
    // comes too late for this cycle.
    ASSERT_TRUE(t.framesUntil([&] { return !t.requests(FEED_PATH).empty(); }));
    t.service.follow(demo, lena->id);
    const std::string photo = t.service.postMedia(lena->id, "after the follow list");
    ASSERT_TRUE(t.untilRefreshEnded(ends));
    // The account is missing only from this cycle; its follow was made after the list that the
    // users were merged with.
    EXPECT_FALSE(t.userWithID(lena->id));
    for (const auto& user : t.users())
        for (const auto& held : user->getPhotos()) EXPECT_NE(held->id, photo);
    EXPECT_TRUE(t.messages().empty());
}

TEST(RefreshE2E, ClosingTheSignInPageEndsTheCycleAndARefreshOpensItAgain) {
    auto options = RefreshApp::smallService();
    // Keeps the sign-in page waiting for the user, so there is something to close.
    options.autoApprove = false;
    RefreshApp t(options);
    t.start();
    // The first frames may run before the instance exists, so that is asked before the close bar
    // is touched.
    ASSERT_TRUE(t.framesUntil([] { return Instagram::hasInstance() && Instagram::instance().closeBar().isShown(); }));
    EXPECT_TRUE(t.window().loadingSprite()->visible());
    EXPECT_TRUE(t.window().isLoading);

    const auto bar = Instagram::instance().closeBar().layout().bar;
    // One unit inside the bar's corner, taken from its real layout and not from fixed coordinates.
    ASSERT_TRUE(Instagram::instance().closeBar().handleClick(bar.x + 1, bar.y + 1));
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_FALSE(t.window().loadingSprite()->visible());
    EXPECT_TRUE(t.messages().empty());
    EXPECT_TRUE(t.users().empty());

    // The log is not cleared here, so the second sign-in is recognised by both counts growing.
    const int views = t.webViewsMade;
    const auto authorizations = t.requests("/oauth/authorize/?").size();
    t.window().refresh();
    // Checked without a frame in between: refresh sets the loading state and makes the new web
    // view before it returns. Only the request to the service takes frames to arrive.
    EXPECT_TRUE(t.window().isLoading);
    EXPECT_TRUE(t.window().loadingSprite()->visible());
    EXPECT_EQ(t.webViewsMade, views + 1);
    ASSERT_TRUE(t.framesUntil([&] { return t.requests("/oauth/authorize/?").size() > authorizations; }));
}

PhotoStreamsList& mainList(RefreshApp& t) {
    auto* list = dynamic_cast<PhotoStreamsList*>(t.window().list().get());
    EXPECT_TRUE(list);
    return *list;
}

// The strips of the main list are the users, in their order.
bool listShowsUsers(RefreshApp& t) {
    // Both iterators must come from one list, hence the local variable. The comparison is by
    // object, and as both ends are given, lists of different lengths are unequal as well.
    const auto streams = mainList(t).photoStreams();
    return std::equal(streams.begin(), streams.end(), t.users().begin(), t.users().end(),
                      [](const auto& stream, const auto& user) { return stream == user; });
}

TEST(RefreshE2E, TheMainListShowsTheUsersNewestFirstAndKeepsItsScrollPosition) {
    RefreshApp t;
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_TRUE(listShowsUsers(t));
    EXPECT_EQ(mainList(t).stripCount(), int(t.users().size()));

    mainList(t).setVerticalScrollPosition(150);
    t.app.nextFrame();
    // Makes sure the list is long enough to take this position; otherwise the check after the
    // refresh would prove nothing.
    ASSERT_EQ(mainList(t).verticalScrollPosition(), 150);
    const std::string jose = t.userNamed("jose.nunez")->id;
    t.service.postMedia(jose);
    ASSERT_TRUE(t.refresh());
    EXPECT_TRUE(listShowsUsers(t));
    // The new post moves this strip to the top, so the position below is kept although the strips
    // changed places.
    EXPECT_EQ(t.users().front()->id, jose);
    EXPECT_EQ(mainList(t).verticalScrollPosition(), 150);
}

// Follows made in the app: the user joins at its place in newest-photo order and is saved; an
// unfollow removes that very object, not another one of the same id.
TEST(RefreshE2E, FollowAndUnfollowInTheAppChangeTheUsersAndTheList) {
    RefreshApp t;
    const auto info = t.service.seedInfo();
    const std::string quiet = info.noPostsIds[0];
    t.service.unfollow(info.demoUserId, quiet);
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    const auto count = t.users().size();

    // The call turns the state around: a status of "none" leads to a follow and "follows" to an
    // unfollow. Both callbacks set done, so true means only that an answer came, and the tests
    // check the state itself afterwards. The wait also keeps done alive for the callbacks that
    // refer to it.
    const auto changeFollowState = [&](const std::shared_ptr<User>& user) {
        bool done = false;
        Instagram::instance().changeUserFollowState(user, [&] { done = true; }, [&] { done = true; });
        return t.framesUntil([&] { return done; });
    };
    auto user = std::make_shared<User>();
    user->loadUserBasicData(quiet, "empty.emma", std::nullopt, std::nullopt, "", std::nullopt);
    user->outgoingRelationshipStatus = "none";
    ASSERT_TRUE(changeFollowState(user));
    ASSERT_TRUE(user->isFollowingUser());
    ASSERT_EQ(t.users().size(), count + 1);
    EXPECT_EQ(t.users().back(), user);  // no photos: after everyone with photos
    EXPECT_TRUE(listShowsUsers(t));
    EXPECT_TRUE(idsOf(savedUsers()).contains(quiet));

    // Another object of the same id is not the listed one.
    auto twin = std::make_shared<User>();
    twin->loadUserBasicData(quiet, "empty.emma", std::nullopt, std::nullopt, "", std::nullopt);
    // Makes the next call an unfollow, although this object was never added to the users.
    twin->outgoingRelationshipStatus = "follows";
    ASSERT_TRUE(changeFollowState(twin));
    EXPECT_EQ(t.users().size(), count + 1);
    EXPECT_TRUE(listShowsUsers(t));

    // Unfollowing the twin ended the follow on the service too, so it is restored there before the
    // listed object is unfollowed.
    t.service.follow(info.demoUserId, quiet);
    ASSERT_TRUE(changeFollowState(user));
    EXPECT_EQ(t.users().size(), count);
    EXPECT_FALSE(t.userWithID(quiet));
    EXPECT_TRUE(listShowsUsers(t));
    EXPECT_FALSE(idsOf(savedUsers()).contains(quiet));
}

// A second object of a listed account (an account's screen, a mention) followed in the app, sorting
// before the listed one by a post the list has not seen: neither the users nor the list change, and
// unfollowing that object then leaves every strip where it was.
TEST(RefreshE2E, FollowingASecondObjectOfAListedAccountListsItOnce) {
    RefreshApp t;
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    // The loop goes on after a match and so keeps the last one, the lowest strip with photos. From
    // there the new post would visibly move it if the second object were listed.
    std::shared_ptr<User> listed;
    for (const auto& user : t.users())
        if (user->getPhotoCount() > 0 && user->id != t.service.demoUserId()) listed = user;
    ASSERT_TRUE(listed);
    ASSERT_NE(listed, t.users().front());
    // A copy of the pointers in their order, so the comparisons below notice a replaced object, an
    // extra entry and a changed order alike.
    const auto users = t.users();
    t.service.postMedia(listed->id, "not listed yet");

    auto second = std::make_shared<User>();
    second->loadUserBasicData(listed->id, listed->userName, std::nullopt, std::nullopt, "", std::nullopt);
    // Loads the new post into this object only. The listed one has not seen it, so the two objects
    // now sort to different places.
    second->fetchMorePhotos();
    ASSERT_TRUE(t.framesUntil([&] { return second->loadedPhotos && !second->isFetchingMorePhotos(); }));
    const auto changeFollowState = [&](const std::shared_ptr<User>& user) {
        bool done = false;
        Instagram::instance().changeUserFollowState(user, [&] { done = true; }, [&] { done = true; });
        return t.framesUntil([&] { return done; });
    };
    second->outgoingRelationshipStatus = "none";
    ASSERT_TRUE(changeFollowState(second));
    ASSERT_TRUE(second->isFollowingUser());
    EXPECT_EQ(t.users(), users);
    EXPECT_TRUE(listShowsUsers(t));

    // The status is now "follows", so the same call unfollows. Looking for a strip by this
    // object's sort position could hit a neighbour, which is why the whole list is compared again.
    ASSERT_TRUE(changeFollowState(second));
    ASSERT_FALSE(second->isFollowingUser());
    EXPECT_EQ(t.users(), users);
    EXPECT_TRUE(listShowsUsers(t));
}

// An account unfollowed in the app while its photos load is gone from the users, and the cycle does
// not wait for it in vain.
TEST(RefreshE2E, AnAccountUnfollowedWhileItsPhotosLoadStillLetsTheCycleEnd) {
    RefreshApp t;
    const auto info = t.service.seedInfo();
    // Slows a media load without failing it, so there is an account to unfollow while its photos
    // are still on the way.
    t.service.addFault(makeFault(ANY_MEDIA_PATH, FaultKind::None, 400, 500, 1));
    t.start();
    ASSERT_TRUE(t.framesUntil([&] { return !t.requests(ANY_MEDIA_PATH).empty(); }));
    const std::string slowPath = t.requests(ANY_MEDIA_PATH).front().path;
    std::shared_ptr<User> slow;
    for (const auto& user : t.users())
        if (slowPath == "/v1/users/" + user->id + "/media/recent/") slow = user;
    ASSERT_TRUE(slow);
    // The signed-in account has a load too but is not a followed one, so the test would mean
    // nothing with it.
    ASSERT_NE(slow->id, info.demoUserId);

    // Set by hand so that the call below is an unfollow, whatever status the merge left here.
    slow->outgoingRelationshipStatus = "follows";
    bool done = false;
    Instagram::instance().changeUserFollowState(slow, [&] { done = true; }, [&] { done = true; });
    ASSERT_TRUE(t.framesUntil([&] { return done; }));
    ASSERT_FALSE(t.userWithID(slow->id));
    // Gives up the test's own hold on the user, so the cycle has to end without help from an
    // object the test keeps alive.
    slow.reset();

    ASSERT_TRUE(t.untilRefreshEnded(0));
    // The signed-in account adds one and the unfollowed account takes one away, which leaves the
    // followed count itself.
    EXPECT_EQ(t.users().size(), std::size_t(info.followedCount));
    EXPECT_EQ(t.requests(FEED_PATH).size(), 1u);
}

TEST(RefreshE2E, LogoutAsksFirstThenSignsInAgainAndLoadsEveryAccountAnew) {
    RefreshApp t;
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    // Copies the pointers, which keeps the old objects alive for the comparisons by object further
    // down.
    const auto before = t.users();
    const auto tapOn = [&](const runtime::DisplayObject& button) {
        t.app.nextFrame();  // the box is laid out
        const auto at = centerOnStage(button);
        t.app.tap(at.x, at.y);
    };

    // "No" changes nothing.
    t.window().logout();
    ASSERT_EQ(t.messages(), std::vector<std::string>{std::string(RefreshCycle::LOGOUT_QUESTION)});
    // A copy of the pointer, so the box outlives its removal from the open ones when the tap
    // closes it.
    auto box = MessageBox::openMessageBoxes().front();
    EXPECT_TRUE(findByText(*box, "Yes"));
    EXPECT_TRUE(findByText(*box, "No"));
    tapOn(*box->cancelButton());
    // Lets anything the tap set off finish first, so the empty request log really shows that no
    // sign-out began.
    ASSERT_TRUE(t.untilIdle());
    EXPECT_TRUE(t.messages().empty());
    EXPECT_TRUE(t.requests("/accounts/logout/?").empty());
    EXPECT_EQ(t.users(), before);

    // "Yes": signed out, signed in again, everything loaded anew in one more cycle.
    t.service.clearRequestLog();
    const int ends = t.refreshEnds;
    t.window().logout();
    tapOn(*MessageBox::openMessageBoxes().front()->okButton());
    ASSERT_TRUE(t.untilRefreshEnded(ends));
    // Signing out, signing in and loading everything count as a single cycle with one end.
    EXPECT_EQ(t.refreshEnds, ends + 1);
    EXPECT_FALSE(t.requests("/accounts/logout/?").empty());
    EXPECT_FALSE(t.requests("/oauth/authorize/?").empty());
    EXPECT_EQ(idsOf(t.users()), idsOf(before));
    // The same accounts in new objects: nothing is carried over from before the sign-out.
    EXPECT_NE(t.userWithID(before.front()->id), before.front());
    EXPECT_EQ(t.requests(ANY_MEDIA_PATH).size(), before.size());
    EXPECT_EQ(savedUsers().size(), before.size());
    EXPECT_TRUE(t.messages().empty());
}

TEST(RefreshE2E, ADeletedImageTakesItsPhotoAwayAndTheUsersAreSaved) {
    RefreshApp t;
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    auto owner = t.users().front();
    const auto photo = owner->getMostRecentPhoto();
    ASSERT_TRUE(photo && photo->thumbnail);
    const auto count = owner->getPhotos().size();

    // Sends the event straight from the repository, without a service that refuses the picture.
    // The photo is found by the address of its thumbnail.
    ImageRepositoryEvent deleted(ImageRepositoryEvent::PHOTO_DELETED, photo->thumbnail->url);
    ImageRepository::instance().dispatchEvent(deleted);
    // No frame runs in between, so the photo has to be removed and the users saved within the
    // dispatch itself.
    EXPECT_EQ(owner->getPhotos().size(), count - 1);
    auto saved = savedUsers();
    ASSERT_FALSE(saved.empty());
    for (const auto& user : saved)
        for (const auto& held : user->getPhotos()) EXPECT_NE(held->id, photo->id);
}


// The binary: exit status and what it wrote on stderr.
std::pair<int, std::string> runHalvane(const TempDir& dir, const std::vector<std::string>& arguments) {
    // The quotes keep a path with spaces in one piece for the shell. An argument must therefore
    // contain no single quote.
    std::string command = "'" HALVANE_APP_BINARY "'";
    for (const auto& argument : arguments) command += " '" + argument + "'";
    const auto errors = dir / "stderr.txt";
    command += " 2>'" + errors.string() + "' >/dev/null";
    const int raw = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(errors).rdbuf();
    // A process ended by a signal has no exit status and gives -1, which no expected status
    // equals.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

// Looks at direct children only. The result points into the given node and must not outlive it;
// null means that there is no such child.
const nlohmann::json* childNamed(const nlohmann::json& node, std::string_view name) {
    if (!node.contains("children")) return nullptr;
    for (const auto& child : node["children"])
        if (child.value("name", "") == name) return &child;
    return nullptr;
}

// With no host given the app runs the stand-in itself and signs in on its own when headless.
TEST(RefreshE2E, TheHeadlessAppSignsInAndRefreshesAgainstItsOwnStandIn) {
    TempDir dir;
    const auto tree = dir / "tree.json";
    const auto [status, errors] =
        runHalvane(dir, {"--headless", "--seconds", "5", "--dump-tree", tree.string(), "--data-dir", (dir / "data").string()});
    ASSERT_EQ(status, 0) << errors;

    std::ifstream in(tree);
    // With exceptions turned off, a missing or broken file gives a value that is not an object,
    // and the next line reports it as a plain test failure.
    const auto json = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(json.is_object());
    const auto& window = json["children"][0];
    ASSERT_EQ(window["className"], "MainWindow");
    const auto* loading = childNamed(window, "loadingSprite");
    ASSERT_TRUE(loading);
    EXPECT_FALSE((*loading)["visible"].get<bool>());

    // The users' strips in the main list.
    std::size_t strips = 0;
    // A std::function because the lambda calls itself for the children, which a lambda held by
    // auto could not do by its own name.
    const std::function<void(const nlohmann::json&)> count = [&](const nlohmann::json& node) {
        if (node.value("className", "") == "PhotoStreamsListPhotoStreamItemView" && node.value("visible", false)) ++strips;
        if (node.contains("children"))
            for (const auto& child : node["children"]) count(child);
    };
    for (const auto& child : window["children"])
        if (child.value("className", "") == "PhotoStreamsList") count(child);
    EXPECT_GT(strips, 2u);

    // The process has ended by now, so this reads what it really left in its data folder, through
    // a UserData of the test's own.
    UserData data(runtime::LocalDatabase::openInDirectory(dir / "data"));
    ASSERT_TRUE(data.usersJSON);
    EXPECT_GT(User::usersFromJSONText(*data.usersJSON).size(), 10u);
    // "0" is the mark of a store without photos, so any other value shows that the feed was read
    // and its newest photo noted.
    EXPECT_NE(data.newestPhotoID, "0");
}

TEST(RefreshE2E, APlainHttpRemoteHostIsRefused) {
    TempDir dir;
    const auto [status, errors] = runHalvane(
        dir, {"--headless", "--frames", "1", "--api-host", "http://photos.example", "--data-dir", (dir / "data").string()});
    EXPECT_EQ(status, 2);
    // One line break means one line of explanation, with no usage text or further messages after
    // it.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(errors.starts_with("halvane: ")) << errors;
    // The address is refused before anything is written, so not even the data folder is made.
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

}  // namespace
}  // namespace halvane::test
