// The refresh cycle of the whole app against the stand-in service over loopback.
#include "support/RefreshApp.h"

#include "controls/MessageBox.h"
#include "graphics/ImageRepository.h"
#include "graphics/ImageRepositoryEvent.h"
#include "model/Photo.h"
#include "model/User.h"
#include "runtime/DisplayObjectContainer.h"
#include "service/Instagram.h"
#include "shell/MainUsersList.h"
#include "shell/MainWindow.h"
#include "shell/RefreshCycle.h"
#include "shell/UserData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace halvane::test {
namespace {

using photoservice::FaultKind;

std::set<std::string> idsOf(const std::vector<std::shared_ptr<User>>& users) {
    std::set<std::string> ids;
    for (const auto& user : users) ids.insert(user->id);
    return ids;
}

std::vector<std::shared_ptr<User>> savedUsers() {
    const auto& text = UserData::instance().usersJSON;
    return text ? User::usersFromJSONText(*text) : std::vector<std::shared_ptr<User>>{};
}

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
    EXPECT_EQ(users.size(), std::size_t(info.followedCount + 1));
    EXPECT_EQ(idsOf(users).size(), users.size());
    EXPECT_TRUE(idsOf(users).contains(info.demoUserId));
    for (const auto& user : users) EXPECT_TRUE(user->wasLoaded) << user->userName;
    EXPECT_TRUE(newestFirst(users));

    const auto media = t.requests(ANY_MEDIA_PATH);
    EXPECT_EQ(media.size(), users.size());
    EXPECT_EQ(t.service.maxConcurrentRequests(ANY_MEDIA_PATH), RefreshCycle::MAX_USERS_TOO_LOAD_AT_ONCE);
    const auto feed = t.requests(FEED_PATH);
    ASSERT_EQ(feed.size(), 1u);
    for (const auto& load : media) EXPECT_LE(load.end, feed[0].start);

    // Saved, with the mark on the newest photo of all.
    auto saved = savedUsers();
    EXPECT_EQ(idsOf(saved), idsOf(users));
    ASSERT_TRUE(users.front()->getMostRecentPhoto());
    EXPECT_EQ(UserData::instance().newestPhotoID, users.front()->getMostRecentPhoto()->id);

    const auto firstIDs = idsOf(users);
    t.stop();
    t.service.clearRequestLog();
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_TRUE(t.requests("/oauth/.*").empty());  // the stored token
    EXPECT_TRUE(t.requests(ANY_MEDIA_PATH).empty());
    EXPECT_EQ(t.requests(FEED_PATH).size(), 1u);
    EXPECT_EQ(idsOf(t.users()), firstIDs);
    EXPECT_FALSE(t.window().isLoading);
}

}  // namespace
}  // namespace halvane::test
