// The refresh cycle when the service fails: messages, analytics, what is kept and what is saved.
#include "support/RefreshApp.h"

#include "controls/MessageBox.h"
#include "model/Photo.h"
#include "model/User.h"
#include "service/Instagram.h"
#include "shell/MainWindow.h"
#include "shell/RefreshCycle.h"
#include "shell/UserData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace halvane::test {
namespace {

using namespace std::chrono_literals;
using photoservice::FaultKind;

const std::vector<std::string> CONNECTION_MESSAGE{std::string(RefreshCycle::CONNECTION_ERROR_MESSAGE)};

std::vector<std::shared_ptr<User>> savedUsers() {
    const auto& text = UserData::instance().usersJSON;
    return text ? User::usersFromJSONText(*text) : std::vector<std::shared_ptr<User>>{};
}

std::vector<std::string> errorReports(const RefreshApp& t) {
    std::vector<std::string> reports;
    for (const auto& properties : t.analytics->events("InstagramError")) reports.push_back(properties.at("Error"));
    return reports;
}

// The report names the failure, never the address (which carries the token).
void expectOneCleanReport(const RefreshApp& t) {
    const auto reports = errorReports(t);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].empty());
    EXPECT_EQ(reports[0].find("127.0.0.1"), std::string::npos) << reports[0];
    EXPECT_EQ(reports[0].find("access_token"), std::string::npos) << reports[0];
}

struct FaultCase {
    const char* name;
    FaultKind kind;
};
const FaultCase FAULTS[] = {{"500", FaultKind::ErrorStatus}, {"dropped", FaultKind::DropConnection}};

TEST(RefreshFaultsE2E, AFailedFollowListLeavesTheUsersAsTheyWere) {
    for (const auto& fault : FAULTS) {
        SCOPED_TRACE(fault.name);
        RefreshApp t;
        t.start();
        ASSERT_TRUE(t.untilRefreshEnded(0));
        const auto users = t.users();
        const auto saved = UserData::instance().usersJSON;
        t.service.postMedia(users.back()->id);

        t.service.addFault(makeFault(FOLLOWS_PATH, fault.kind));
        t.service.clearRequestLog();
        ASSERT_TRUE(t.refresh());
        EXPECT_EQ(t.users(), users);
        EXPECT_EQ(UserData::instance().usersJSON, saved);
        EXPECT_TRUE(t.requests(FEED_PATH).empty());
        EXPECT_EQ(t.messages(), CONNECTION_MESSAGE);
        expectOneCleanReport(t);
        EXPECT_FALSE(t.window().loadingSprite()->visible());

        // OK only closes the box; the next refresh starts over.
        auto box = MessageBox::openMessageBoxes().front();
        EXPECT_FALSE(box->showsCancelButton());
        t.service.clearFaults();
        MessageBox::closeOpenMessageBoxes();
        ASSERT_TRUE(t.refresh());
        EXPECT_TRUE(t.messages().empty());
        EXPECT_EQ(t.users().front(), users.back());
    }
}

// Two loads of the first ten fail, later than all the others complete: one message, one report and
// one save, which keeps the photos that arrived; the next refresh loads only the two.
TEST(RefreshFaultsE2E, FailedLoadsOfNewUsersKeepThePhotosThatArrived) {
    for (const auto& fault : FAULTS) {
        SCOPED_TRACE(fault.name);
        RefreshApp t;
        // The users are loaded in the text order of their ids, known once the app has read the
        // follow list: a first run reads it, then the saved users are forgotten.
        std::vector<std::string> ids;
        {
            t.start();
            ASSERT_TRUE(t.untilRefreshEnded(0));
            for (const auto& user : t.users()) ids.push_back(user->id);
            std::sort(ids.begin(), ids.end());
            t.stop();
            UserData::initInstance(t.database).clear();
            UserData::resetInstance();
        }
        const std::set<std::string> failing{ids[1], ids[4]};
        for (const auto& id : failing) t.service.addFault(makeFault(mediaPath(id), fault.kind, 300));
        t.service.clearRequestLog();
        t.analytics->calls.clear();

        t.start();
        ASSERT_TRUE(t.untilRefreshEnded(0));
        EXPECT_EQ(t.refreshEnds, 1);
        EXPECT_EQ(t.messages(), CONNECTION_MESSAGE);
        expectOneCleanReport(t);
        EXPECT_TRUE(t.requests(FEED_PATH).empty());
        EXPECT_FALSE(t.window().loadingSprite()->visible());

        const long long cycleWrites = t.databaseWrites() - t.writesAtFirstRefreshStart;
        const long long beforeSave = t.databaseWrites();
        t.window().saveUsersToUserData();
        EXPECT_EQ(cycleWrites, t.databaseWrites() - beforeSave) << "one save";

        for (const auto& user : savedUsers())
            EXPECT_EQ(user->wasLoaded, !failing.contains(user->id)) << user->userName;
        EXPECT_EQ(savedUsers().size(), ids.size());

        t.service.clearFaults();
        t.service.clearRequestLog();
        MessageBox::closeOpenMessageBoxes();
        ASSERT_TRUE(t.refresh());
        std::set<std::string> loaded;
        for (const auto& request : t.requests(ANY_MEDIA_PATH)) loaded.insert(request.path);
        EXPECT_EQ(loaded, (std::set<std::string>{"/v1/users/" + ids[1] + "/media/recent/",
                                                  "/v1/users/" + ids[4] + "/media/recent/"}));
        EXPECT_EQ(t.requests(FEED_PATH).size(), 1u);
        EXPECT_TRUE(t.messages().empty());
    }
}

TEST(RefreshFaultsE2E, AFailedFeedEndsTheCycleWithTheMessage) {
    RefreshApp t;
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    t.service.addFault(makeFault(FEED_PATH, FaultKind::HtmlBody, 0, 503));
    ASSERT_TRUE(t.refresh());
    EXPECT_EQ(t.messages(), CONNECTION_MESSAGE);
    expectOneCleanReport(t);
    EXPECT_FALSE(t.window().isLoading);
}

TEST(RefreshFaultsE2E, AFailedSignInPageShowsTheMessage) {
    auto options = RefreshApp::smallService();
    options.autoApprove = false;
    RefreshApp t(options);
    t.service.addFault(makeFault("/oauth/authorize/?", FaultKind::DropConnection));
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    EXPECT_EQ(t.messages(), CONNECTION_MESSAGE);
    expectOneCleanReport(t);
    EXPECT_FALSE(t.window().loadingSprite()->visible());
    EXPECT_TRUE(t.users().empty());
}

// The token is revoked while the cycle waits for an answer: the request's loader logs in again,
// whose report starts a new cycle; the waiting one gives way, and only the new one ends.
TEST(RefreshFaultsE2E, ATokenRevokedMidCycleLogsInAgainAndTheCycleEndsOnce) {
    struct Case {
        const char* name;
        std::string stalled;  // the requests held while the token goes
        bool firstStart;      // users to load (first start) or only the feed to read
        // The first feed page once by the new cycle, besides the held request and its repeat.
        std::size_t feedRequests;
    };
    const Case cases[] = {{"while reading the follow list", FOLLOWS_PATH, false, 1},
                          {"while reading the feed", FEED_PATH, false, 3},
                          {"while loading users", ANY_MEDIA_PATH, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefreshApp t;
        std::string posted;
        int ends = 0;
        if (c.firstStart) {
            // Held long enough that the ten first loads are all in flight.
            t.service.addFault(makeFault(c.stalled, FaultKind::None, 300, 500, 10));
            t.service.clearRequestLog();
            t.start();
        } else {
            t.start();
            ASSERT_TRUE(t.untilRefreshEnded(0));
            posted = t.service.postMedia(t.users().back()->id, "posted while the token goes");
            t.service.addFault(makeFault(c.stalled, FaultKind::None, 300, 500, 1));
            ends = t.refreshEnds;
            // Cleared before the cycle starts: its first request may reach the service at once.
            t.service.clearRequestLog();
            t.window().refresh();
        }
        ASSERT_TRUE(t.framesUntil([&] { return !t.requests(c.stalled).empty(); }));
        const std::string oldToken = Instagram::instance().accessToken.value_or("");
        ASSERT_TRUE(t.service.revokeToken(oldToken));
        const int starts = t.refreshStarts;

        ASSERT_TRUE(t.untilRefreshEnded(ends));
        // Late answers of the cycle that gave way change nothing.
        const auto users = t.users();
        t.framesUntil([] { return false; }, 600ms);
        EXPECT_EQ(t.refreshEnds, ends + 1);
        EXPECT_GT(t.refreshStarts, starts);  // the log-in report's cycle
        EXPECT_EQ(t.requests(FEED_PATH).size(), c.feedRequests);
        EXPECT_FALSE(t.window().isLoading);
        EXPECT_EQ(t.users(), users);
        EXPECT_TRUE(t.messages().empty());
        EXPECT_FALSE(t.analytics->events("AccessTokenProblem").empty());
        EXPECT_NE(Instagram::instance().accessToken.value_or(oldToken), oldToken);

        EXPECT_EQ(t.users().size(), std::size_t(t.service.seedInfo().followedCount + 1));
        std::set<std::string> ids;
        for (const auto& user : t.users()) {
            EXPECT_TRUE(user->wasLoaded) << user->userName;
            ids.insert(user->id);
        }
        EXPECT_EQ(ids.size(), t.users().size());
        auto saved = savedUsers();
        EXPECT_EQ(saved.size(), t.users().size());
        if (!posted.empty()) {
            ASSERT_TRUE(t.users().front()->getMostRecentPhoto());
            EXPECT_EQ(t.users().front()->getMostRecentPhoto()->id, posted);
            ASSERT_FALSE(saved.empty());
            EXPECT_EQ(saved.front()->getMostRecentPhoto()->id, posted);
        }
    }
}

}  // namespace
}  // namespace halvane::test
