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
#include "shell/UserData.h"

#include <gtest/gtest.h>

#include <set>

namespace halvane::test {
namespace {

using photoservice::Dialect;

std::set<std::string> idsOf(const std::vector<std::shared_ptr<User>>& users) {
    std::set<std::string> ids;
    for (const auto& user : users) ids.insert(user->id);
    return ids;
}

constexpr const char* HOME_PATH = "/api/v1/timelines/home";
constexpr const char* STATUSES_PATH = "/api/v1/accounts/[^/]+/statuses";

class MastodonRefreshE2E : public testing::TestWithParam<Dialect> {
protected:
    static photoservice::Options options() {
        auto options = RefreshApp::smallService();
        options.dialect = GetParam();
        return options;
    }

    explicit MastodonRefreshE2E(photoservice::Options serviceOptions = options()) : t(serviceOptions) {
        t.mastodon = MastodonSettings::forServer(t.baseURL);
    }

    // The followed accounts that have posts, by their ids in the dialect.
    std::set<std::string> accountsWithPosts() {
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
    EXPECT_EQ(users.size(), std::size_t(info.followedCount + 1));
    EXPECT_EQ(idsOf(users).size(), users.size());
    const std::string self = t.service.mastodonAccountId(info.demoUserId);
    EXPECT_TRUE(idsOf(users).contains(self));
    const auto withPosts = accountsWithPosts();
    for (const auto& user : users) {
        EXPECT_TRUE(user->wasLoaded) << user->userName;
        if (withPosts.contains(user->id)) {
            EXPECT_GT(user->getPhotoCount(), 0) << user->userName;
        }
    }
    EXPECT_EQ(t.requests(STATUSES_PATH).size(), users.size());
    EXPECT_GE(t.requests(HOME_PATH).size(), 1u);

    // The copy is the server account's own: the v1 keys stay untouched.
    const std::string session = PhotoBackend::instance().sessionKey();
    EXPECT_EQ(session, t.baseURL + "|" + self);
    EXPECT_EQ(UserData::instance().session(), session);
    runtime::SharedObjectStore stored(t.database, std::string(UserData::STORE_NAME));
    EXPECT_FALSE(stored.contains(UserData::USERS_JSON));
    EXPECT_TRUE(stored.contains(std::string(UserData::USERS_JSON) + "|" + session));

    const auto firstIDs = idsOf(users);
    t.stop();
    t.service.clearRequestLog();
    const std::string caption = "A new photo on the second start";
    t.service.postMedia(info.demoUserId, caption);
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_TRUE(t.messages().empty());
    EXPECT_TRUE(t.requests("/oauth/.*").empty());  // the stored token
    EXPECT_TRUE(t.requests("/api/v1/apps").empty());
    EXPECT_TRUE(t.requests(STATUSES_PATH).empty());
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
    const auto firstIDs = idsOf(t.users());
    t.stop();

    // A fresh data folder's first refresh against a small budget.
    RefreshApp fresh(options());
    fresh.mastodon = MastodonSettings::forServer(fresh.baseURL);
    fresh.service.setMastodonRateLimit(6, 2);
    fresh.start();
    ASSERT_TRUE(fresh.untilRefreshEnded(0, std::chrono::seconds(60)));
    EXPECT_TRUE(fresh.messages().empty());
    int refused = 0;
    for (const auto& record : fresh.requests("/api/.*")) refused += record.status == 429;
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
    cold.mastodon->partialRetryDelayMs = 500;
    cold.start();
    ASSERT_TRUE(cold.untilRefreshEnded(0));
    EXPECT_TRUE(cold.messages().empty());
    const auto home = cold.requests(HOME_PATH);
    ASSERT_GE(home.size(), 2u);
    EXPECT_EQ(home.front().status, 206);
    EXPECT_EQ(home.back().status, 200);
}

TEST_P(MastodonRefreshE2E, SignOutRevokesTheTokenThenSignsInAgainAndLoadsEveryAccountAnew) {
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    const auto before = idsOf(t.users());
    t.service.clearRequestLog();
    const int ends = t.refreshEnds;
    t.window().logout();
    ASSERT_EQ(MessageBox::openMessageBoxes().size(), 1u);
    t.app.nextFrame();
    const auto at = centerOnStage(*MessageBox::openMessageBoxes().front()->okButton());
    t.app.tap(at.x, at.y);
    ASSERT_TRUE(t.untilRefreshEnded(ends));
    EXPECT_TRUE(t.messages().empty());
    const auto revoke = t.requests("/oauth/revoke");
    ASSERT_EQ(revoke.size(), 1u);
    EXPECT_EQ(revoke[0].status, GetParam() == Dialect::Pixelfed ? 404 : 200);
    EXPECT_EQ(t.requests("/oauth/authorize").size(), 1u);
    EXPECT_TRUE(t.requests("/api/v1/apps").empty());  // registered once for the server
    EXPECT_EQ(idsOf(t.users()), before);
    EXPECT_EQ(t.requests(STATUSES_PATH).size(), before.size());
}

INSTANTIATE_TEST_SUITE_P(Dialects, MastodonRefreshE2E, testing::Values(Dialect::Mastodon, Dialect::Pixelfed),
                         [](const auto& info) { return info.param == Dialect::Pixelfed ? "Pixelfed" : "Mastodon"; });

}  // namespace
}  // namespace halvane::test
