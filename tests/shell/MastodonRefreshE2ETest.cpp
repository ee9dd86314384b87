// The refresh cycle of the whole app on the Mastodon-compatible back end, against the stand-in's
// Mastodon dialect and its Pixelfed mode over loopback, from a fresh data folder.
#include "support/RefreshApp.h"
#include "support/TreeQueries.h"

#include "controls/LabelButton.h"
#include "controls/MessageBox.h"
#include "model/Photo.h"
#include "model/User.h"
#include "runtime/store/SharedObjectStore.h"
#include "service/PhotoBackend.h"
#include "shell/MainWindow.h"
#include "shell/RefreshCycle.h"
#include "shell/UserData.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace halvane::test {
namespace {

using photoservice::Dialect;

// A set ignores order and merges duplicates. Two lists can be compared whatever their order, and a
// set smaller than its list reveals an account that is listed twice.
std::set<std::string> idsOf(const std::vector<std::shared_ptr<User>>& users) {
    std::set<std::string> ids;
    for (const auto& user : users) ids.insert(user->id);
    return ids;
}

constexpr const char* HOME_PATH = "/api/v1/timelines/home";
// The request log is searched with patterns; the middle part stands for any one account id, so
// this matches the post lists of all accounts.
constexpr const char* STATUSES_PATH = "/api/v1/accounts/[^/]+/statuses";

// Each test runs once per dialect, with its own service and app.
class MastodonRefreshE2E : public testing::TestWithParam<Dialect> {
protected:
    // Static because the constructor uses it as a default argument, before there is an object to
    // call it on.
    static photoservice::Options options() {
        auto options = RefreshApp::smallService();
        options.dialect = GetParam();
        return options;
    }

    explicit MastodonRefreshE2E(photoservice::Options serviceOptions = options()) : t(serviceOptions) {
        // The server's address is known only once the RefreshApp has been built, so the account
        // settings are filled in here and not in the initialiser.
        t.mastodon = MastodonSettings::forServer(t.baseURL);
    }

    // The followed accounts that have posts, by their ids in the dialect.
    std::set<std::string> accountsWithPosts() {
        // The seed data uses the service's own ids, while the app knows accounts by the ids of the
        // dialect, so these are translated before the comparison. The result is only meaningful
        // after a refresh has filled the user list.
        std::set<std::string> without;
        for (const auto& id : t.service.seedInfo().noPostsIds) without.insert(t.service.mastodonAccountId(id));
        std::set<std::string> with;
        for (const auto& user : t.users())
            if (!without.contains(user->id)) with.insert(user->id);
        return with;
    }

    RefreshApp t;
};

TEST_P(MastodonRefreshE2E, EveryFollowedAccountShowsWithPhotosAndASecondStartReadsOnlyTheNewPartOfTheFeed) {
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_TRUE(t.messages().empty());
    EXPECT_EQ(t.requests("/oauth/authorize").size(), 1u);

    const auto info = t.service.seedInfo();
    auto& users = t.users();
    // One more than the followed accounts, because the signed-in user has a strip too.
    EXPECT_EQ(users.size(), std::size_t(info.followedCount + 1));
    EXPECT_EQ(idsOf(users).size(), users.size());
    const std::string self = t.service.mastodonAccountId(info.demoUserId);
    EXPECT_TRUE(idsOf(users).contains(self));
    const auto withPosts = accountsWithPosts();
    for (const auto& user : users) {
        EXPECT_TRUE(user->wasLoaded) << user->userName;
        // Accounts without posts must still count as loaded, but only the others have to show
        // photos.
        if (withPosts.contains(user->id)) {
            EXPECT_GT(user->getPhotoCount(), 0) << user->userName;
        }
    }
    // The first refresh asks for the posts of each account exactly once.
    EXPECT_EQ(t.requests(STATUSES_PATH).size(), users.size());
    EXPECT_GE(t.requests(HOME_PATH).size(), 1u);

    // The copy is the server account's own: the v1 keys stay untouched.
    const std::string session = PhotoBackend::instance().sessionKey();
    EXPECT_EQ(session, t.baseURL + "|" + self);
    EXPECT_EQ(UserData::instance().session(), session);
    // Opens the stored data directly to see the key names. The session is appended to the key
    // after a bar: server S and account 7 give the session S|7 and the users key followed by |S|7.
    runtime::SharedObjectStore stored(t.database, std::string(UserData::STORE_NAME));
    EXPECT_FALSE(stored.contains(UserData::USERS_JSON));
    EXPECT_TRUE(stored.contains(std::string(UserData::USERS_JSON) + "|" + session));

    const auto firstIDs = idsOf(users);
    t.stop();
    // Emptied between the runs, so that the counts below belong to the second start alone.
    t.service.clearRequestLog();
    const std::string caption = "A new photo on the second start";
    t.service.postMedia(info.demoUserId, caption);
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_TRUE(t.messages().empty());
    EXPECT_TRUE(t.requests("/oauth/.*").empty());  // the stored token
    EXPECT_TRUE(t.requests("/api/v1/apps").empty());
    EXPECT_TRUE(t.requests(STATUSES_PATH).empty());
    // One page is enough, since the mark kept from the first run lies just below the new post. The
    // accounts' own post lists are not read at all.
    EXPECT_EQ(t.requests(HOME_PATH).size(), 1u);
    EXPECT_EQ(idsOf(t.users()), firstIDs);
    const auto own = t.userWithID(self);
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->getMostRecentPhoto());
    EXPECT_EQ(own->getMostRecentPhoto()->caption, caption);
}

TEST_P(MastodonRefreshE2E, ARateLimitedRefreshWaitsOutEach429AndLosesNothing) {
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    // The unlimited run supplies the number of accounts that the limited one must also reach.
    const auto firstIDs = idsOf(t.users());
    t.stop();

    // A fresh data folder's first refresh against a small budget.
    RefreshApp fresh(options());
    fresh.mastodon = MastodonSettings::forServer(fresh.baseURL);
    // Set before the start, so the limit already holds for the app's first request.
    fresh.service.setMastodonRateLimit(6, 2);
    fresh.start();
    // A longer wait than usual, as the pauses after refused requests add to the length of the
    // refresh.
    ASSERT_TRUE(fresh.untilRefreshEnded(0, std::chrono::seconds(60)));
    EXPECT_TRUE(fresh.messages().empty());
    int refused = 0;
    // The comparison is evaluated first and adds 1 for a refused request and 0 for any other.
    for (const auto& record : fresh.requests("/api/.*")) refused += record.status == 429;
    // Proves that the limit was really hit; without a refusal the test would say nothing about
    // waiting.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(fresh.users().size(), firstIDs.size());
    for (const auto& user : fresh.users()) EXPECT_TRUE(user->wasLoaded) << user->userName;
}

TEST_P(MastodonRefreshE2E, AFeedBeingRebuiltIsAskedAgainAndTheCycleEndsWell) {
    auto serviceOptions = options();
    serviceOptions.mastodon.coldHomeFeed = true;
    serviceOptions.mastodon.homeFeedRebuildMs = 300;
    RefreshApp cold(serviceOptions);
    cold.mastodon = MastodonSettings::forServer(cold.baseURL);
    // Longer than the 300 ms that the rebuild takes, so the app finds the feed complete after its
    // wait.
    cold.mastodon->partialRetryDelayMs = 500;
    cold.start();
    ASSERT_TRUE(cold.untilRefreshEnded(0));
    EXPECT_TRUE(cold.messages().empty());
    const auto home = cold.requests(HOME_PATH);
    ASSERT_GE(home.size(), 2u);
    // The first answer is a 206 for the unfinished feed, and the last one a 200, which lets the
    // refresh go on.
    EXPECT_EQ(home.front().status, 206);
    EXPECT_EQ(home.back().status, 200);
}

TEST_P(MastodonRefreshE2E, SignOutRevokesTheTokenThenSignsInAgainAndLoadsEveryAccountAnew) {
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    const auto before = idsOf(t.users());
    t.service.clearRequestLog();
    // The number of refreshes ended so far. Waiting for a higher one makes sure that the wait ends
    // with the refresh after the new sign-in and not with the one already done.
    const int ends = t.refreshEnds;
    t.window().logout();
    // Logging out first asks for confirmation, and the test goes on by tapping the button on the
    // stage as a user would.
    ASSERT_EQ(MessageBox::openMessageBoxes().size(), 1u);
    t.app.nextFrame();
    const auto at = centerOnStage(*MessageBox::openMessageBoxes().front()->okButton());
    t.app.tap(at.x, at.y);
    ASSERT_TRUE(t.untilRefreshEnded(ends));
    EXPECT_TRUE(t.messages().empty());
    const auto revoke = t.requests("/oauth/revoke");
    ASSERT_EQ(revoke.size(), 1u);
    // The Pixelfed mode answers the revocation with 404. The sign-out must carry on regardless and
    // show no message.
    EXPECT_EQ(revoke[0].status, GetParam() == Dialect::Pixelfed ? 404 : 200);
    EXPECT_EQ(t.requests("/oauth/authorize").size(), 1u);
    EXPECT_TRUE(t.requests("/api/v1/apps").empty());  // registered once for the server
    EXPECT_EQ(idsOf(t.users()), before);
    // Signing in again reads every account's posts anew instead of relying on the feed alone.
    EXPECT_EQ(t.requests(STATUSES_PATH).size(), before.size());
}

// Every strip that holds the post `postID`, by the strip's account id.
std::vector<std::string> stripsHolding(const std::vector<std::shared_ptr<User>>& users, const std::string& postID) {
    // A post held twice by one strip adds that strip's id twice, so comparing with a one-element
    // list rules out duplicates as well as wrong strips.
    std::vector<std::string> strips;
    for (const auto& user : users)
        for (const auto& photo : user->getPhotos())
            if (photo->id == postID) strips.push_back(user->id);
    return strips;
}

// A new post of a public account that the demo user does not follow (of another server), through
// the service's test controls over HTTP; its id.
std::string postOfAStranger(photoservice::PhotoService& service) {
    const std::string account = service.mastodonState()["fixtures"]["remote_not_followed"]["account_id"];
    httplib::Client admin(service.baseUrl());
    // The body is form-encoded: a plus sign is a space and %27 an apostrophe.
    const auto answer = admin.Post("/admin/mastodon/late-post", {{"X-Admin-Key", service.adminKey()}},
                                   "account_id=" + account + "&age_seconds=0&caption=A+stranger%27s+photo",
                                   "application/x-www-form-urlencoded");
    // A failed connection and a refused request both give an empty id, which the caller must check
    // before using it.
    if (!answer || answer->status != 200) return {};
    return nlohmann::json::parse(answer->body).value("id", std::string());
}

TEST_P(MastodonRefreshE2E, APostDeliveredLateIsFiledInItsAuthorsStripAndMovesTheMark) {
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    t.stop();
    t.service.clearRequestLog();
    // The newest id, a date three days back: older than every photo of the last days.
    const std::string author = t.service.seedInfo().privateFollowedId;
    // This id is already in the dialect's form and can be compared with the strips directly,
    // unlike the result of postMedia, which has to be translated first.
    const std::string late = t.service.addLatePost(author, std::chrono::hours(72), "Back online");
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_TRUE(t.messages().empty());
    EXPECT_EQ(t.requests(HOME_PATH).size(), 1u);
    EXPECT_TRUE(t.requests(STATUSES_PATH).empty()) << "no full reload";
    EXPECT_EQ(stripsHolding(t.users(), late), std::vector<std::string>{t.service.mastodonAccountId(author)});
    // The mark follows the order of ids and not of dates, so a post dated three days back still
    // becomes the newest one.
    EXPECT_EQ(UserData::instance().newestPhotoID, late);

    // Read again, nothing new: the mark stops the feed at its first page and nothing is filed twice.
    t.stop();
    t.service.clearRequestLog();
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    // If the mark had stayed below the late post, this start would meet that post as new again.
    EXPECT_EQ(t.requests(HOME_PATH).size(), 1u);
    EXPECT_EQ(stripsHolding(t.users(), late).size(), 1u);
}

TEST_P(MastodonRefreshE2E, ABoostIsFiledOnceInTheStripOfTheFirstFollowedBoosterInFeedOrder) {
    const auto info = t.service.seedInfo();
    const std::string followedAuthor = info.privateFollowedId;
    // Posted before the first start, so that the author's strip already holds it when it is
    // boosted later.
    const std::string ownPostID = t.service.mastodonStatusId(t.service.postMedia(followedAuthor, "Held already"));
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    const std::string self = t.service.mastodonAccountId(info.demoUserId);
    const std::string followed = t.service.mastodonAccountId(followedAuthor);
    // Confirms the starting point on which the later check for a single copy depends.
    ASSERT_EQ(stripsHolding(t.users(), ownPostID), std::vector<std::string>{followed});
    const std::string strangersPost = postOfAStranger(t.service);
    ASSERT_FALSE(strangersPost.empty());
    t.stop();

    // Boosted by two followed accounts: the newer boost comes first in the feed.
    t.service.boost(followedAuthor, strangersPost);
    // The demo user boosts second and so stands first in the feed, which is why the stranger's
    // post is expected in the demo user's strip and not in the other booster's.
    t.service.boost(info.demoUserId, strangersPost);
    // Boosted, though its author's strip holds it already: filed nowhere, and yet the newest entry.
    const std::string newestEntry = t.service.boost(info.demoUserId, ownPostID);
    t.service.clearRequestLog();
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_TRUE(t.messages().empty());
    EXPECT_TRUE(t.requests(STATUSES_PATH).empty()) << "no full reload";
    EXPECT_EQ(stripsHolding(t.users(), ownPostID), std::vector<std::string>{followed});
    const auto own = t.userWithID(self);
    ASSERT_TRUE(own);
    EXPECT_EQ(stripsHolding(t.users(), strangersPost), std::vector<std::string>{self});
    // Counts the photos in the demo user's strip that were written by someone else; the stranger's
    // post must be the only one.
    int others = 0;
    for (const auto& photo : own->getPhotos()) {
        if (photo->userID == self) continue;
        ++others;
        EXPECT_FALSE(t.userWithID(photo->userID)) << "the post keeps its author, whom no strip shows";
    }
    EXPECT_EQ(others, 1);
    // The mark is the id of the boost itself, not of the boosted post. It moves even though this
    // entry added no photo to a strip.
    EXPECT_EQ(UserData::instance().newestPhotoID, newestEntry);
}

TEST_P(MastodonRefreshE2E, AFeedThatEndsAboveTheMarkTakesTheFullReloadPath) {
    auto serviceOptions = options();
    // Kept below the 60 posts made later: the feed then holds only the newest 50, and everything
    // from the first run has dropped out of it.
    serviceOptions.mastodon.homeFeedCap = 50;
    RefreshApp small(serviceOptions);
    small.mastodon = MastodonSettings::forServer(small.baseURL);
    small.start();
    ASSERT_TRUE(small.untilRefreshEnded(0));
    const auto before = idsOf(small.users());
    small.stop();
    // More new posts than the feed keeps: the mark has been trimmed away.
    const std::string author = small.service.seedInfo().privateFollowedId;
    std::string newest;
    // Only the id of the last post survives the loop; it is the one expected as the new mark.
    for (int i = 0; i < 60; ++i) newest = small.service.mastodonStatusId(small.service.postMedia(author));
    small.service.clearRequestLog();
    small.start();
    ASSERT_TRUE(small.untilRefreshEnded(0));
    EXPECT_TRUE(small.messages().empty());
    // Every account loaded anew, and the feed read again down to the mark the loads set.
    EXPECT_EQ(small.requests(STATUSES_PATH).size(), before.size());
    // The feed is first read to its end without meeting the mark, and then once more after the
    // accounts have been loaded.
    EXPECT_GE(small.requests(HOME_PATH).size(), 3u);
    EXPECT_EQ(idsOf(small.users()), before);
    EXPECT_EQ(stripsHolding(small.users(), newest),
              std::vector<std::string>{small.service.mastodonAccountId(author)});
    EXPECT_EQ(UserData::instance().newestPhotoID, newest);
}

TEST_P(MastodonRefreshE2E, AFeedStillBeingRebuiltAfterTheRetriesChangesNothing) {
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    const auto before = idsOf(t.users());
    // Copied as a string, because the second start works with its own UserData.
    const std::string mark = UserData::instance().newestPhotoID;
    t.stop();
    // Gives the second start something to find, so an unchanged result means that the feed was not
    // used.
    const std::string late = t.service.addLatePost(t.service.seedInfo().privateFollowedId, std::chrono::hours(1));
    t.service.rebuildHomeFeed(std::chrono::seconds(30));
    t.service.clearRequestLog();
    // A single retry after 50 ms ends long before the 30 seconds of the rebuild, so the app has to
    // give up.
    t.mastodon->partialRetries = 1;
    t.mastodon->partialRetryDelayMs = 50;
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    // Exactly one message appears, even though the feed was asked more than once.
    EXPECT_EQ(t.messages(), std::vector<std::string>{std::string(RefreshCycle::CONNECTION_ERROR_MESSAGE)});
    EXPECT_TRUE(t.requests(STATUSES_PATH).empty()) << "a feed being rebuilt is no gap";
    EXPECT_EQ(idsOf(t.users()), before);
    // With the mark left where it was, the late post still lies above it and remains within reach
    // of a later refresh.
    EXPECT_EQ(UserData::instance().newestPhotoID, mark);
    EXPECT_TRUE(stripsHolding(t.users(), late).empty());
}

// The function turns the parameter into a readable suffix for the test names, which may contain
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dialects, MastodonRefreshE2E, testing::Values(Dialect::Mastodon, Dialect::Pixelfed),
                         [](const auto& info) { return info.param == Dialect::Pixelfed ? "Pixelfed" : "Mastodon"; });

}  // namespace
}  // namespace halvane::test
