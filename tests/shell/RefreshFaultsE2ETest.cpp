// The refresh cycle when the service fails: messages, analytics, what is kept and what is saved.
#include "support/RefreshApp.h"

#include "controls/MessageBox.h"
#include "model/Photo.h"
#include "model/User.h"
#include "service/v1/Instagram.h"
#include "shell/MainWindow.h"
#include "shell/RefreshCycle.h"
#include "shell/UserData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

// The ids of the followed accounts and the user's own, in the text order the cycle loads them in,
// known once the app has read the follow list: a first run reads it, then the saved users are
// forgotten, so that the next start loads every account again.
std::vector<std::string> idsOfANewStart(RefreshApp& t) {
    std::vector<std::string> ids;
    t.start();
    EXPECT_TRUE(t.untilRefreshEnded(0));
    for (const auto& user : t.users()) ids.push_back(user->id);
    std::sort(ids.begin(), ids.end());
    t.stop();
    UserData::initInstance(t.database).clear();
    UserData::resetInstance();
    t.service.clearRequestLog();
    t.analytics->calls.clear();
    return ids;
}

std::size_t loadedUsersCount(RefreshApp& t) {
    return std::size_t(std::count_if(t.users().begin(), t.users().end(), [](const auto& user) { return user->wasLoaded; }));
}

// Two loads of the first ten fail, after all the others completed: one message, one report and one
// save, which keeps the photos that arrived; the next refresh loads only the two. The failing loads
// are held until the others are in, so the order does not hang on the machine's pace.
TEST(RefreshFaultsE2E, FailedLoadsOfNewUsersKeepThePhotosThatArrived) {
    for (const auto& fault : FAULTS) {
        SCOPED_TRACE(fault.name);
        RefreshApp t;
        const auto ids = idsOfANewStart(t);
        const std::set<std::string> failing{ids[1], ids[4]};
        std::vector<int> held;
        for (const auto& id : failing) held.push_back(t.service.addFault(heldFault(mediaPath(id), fault.kind)));

        t.start();
        ASSERT_TRUE(t.framesUntil([&] { return loadedUsersCount(t) == ids.size() - failing.size(); }));
        for (const int id : held) t.service.releaseFault(id);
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

// A load still on its way when a failure ends the cycle is not asked for again by the next cycle,
// which waits for that answer instead.
TEST(RefreshFaultsE2E, ALoadStillOnItsWayWhenTheCycleFailsIsNotAskedForAgain) {
    RefreshApp t;
    const auto ids = idsOfANewStart(t);
    const std::string failing = ids[1], late = ids[4];
    const int failure = t.service.addFault(heldFault(mediaPath(failing), FaultKind::ErrorStatus, 1));
    const int lateAnswer = t.service.addFault(heldFault(mediaPath(late), FaultKind::None, 1));

    t.start();
    ASSERT_TRUE(t.framesUntil([&] { return loadedUsersCount(t) == ids.size() - 2; }));
    t.service.releaseFault(failure);
    ASSERT_TRUE(t.untilRefreshEnded(0));
    ASSERT_EQ(t.messages(), CONNECTION_MESSAGE);
    ASSERT_FALSE(t.userWithID(late)->wasLoaded);

    MessageBox::closeOpenMessageBoxes();
    t.service.clearRequestLog();
    t.window().refresh();
    ASSERT_TRUE(t.framesUntil([&] { return t.userWithID(failing)->wasLoaded; }));
    EXPECT_TRUE(t.window().isLoading);
    t.service.releaseFault(lateAnswer);
    ASSERT_TRUE(t.untilRefreshEnded(1));

    const auto media = t.requests(ANY_MEDIA_PATH);
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0].path, "/v1/users/" + failing + "/media/recent/");
    EXPECT_TRUE(t.userWithID(late)->wasLoaded);
    EXPECT_EQ(t.requests(FEED_PATH).size(), 1u);
    EXPECT_TRUE(t.messages().empty());
    for (const auto& user : savedUsers()) EXPECT_TRUE(user->wasLoaded) << user->userName;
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
        // The first ten loads, or the one request, wait until the token is gone.
        const std::size_t stalled = c.firstStart ? std::size_t(RefreshCycle::MAX_USERS_TOO_LOAD_AT_ONCE) : 1;
        int stall = 0;
        if (c.firstStart) {
            stall = t.service.addFault(heldFault(c.stalled, FaultKind::None, int(stalled)));
            t.service.clearRequestLog();
            t.start();
        } else {
            t.start();
            ASSERT_TRUE(t.untilRefreshEnded(0));
            posted = t.service.postMedia(t.users().back()->id, "posted while the token goes");
            stall = t.service.addFault(heldFault(c.stalled, FaultKind::None, int(stalled)));
            ends = t.refreshEnds;
            // Cleared before the cycle starts: its first request may reach the service at once.
            t.service.clearRequestLog();
            t.window().refresh();
        }
        ASSERT_TRUE(t.framesUntil([&] { return t.requests(c.stalled).size() == stalled; }));
        const std::string oldToken = Instagram::instance().accessToken.value_or("");
        ASSERT_TRUE(t.service.revokeToken(oldToken));
        const int starts = t.refreshStarts;
        if (c.firstStart) {
            // The loads sent again after the new log-in are held until the new cycle has read the
            // follow list and had its turn: it must wait for them, not send its own beside them.
            const int resent = t.service.addFault(heldFault(c.stalled, FaultKind::None, int(stalled)));
            t.service.releaseFault(stall);
            ASSERT_TRUE(t.framesUntil([&] {
                const auto follows = t.requests(FOLLOWS_PATH);
                return follows.size() >= 2 && follows.back().finished;
            }));
            t.framesUntil([] { return false; }, 100ms);
            t.service.releaseFault(resent);
        } else {
            t.service.releaseFault(stall);
        }

        ASSERT_TRUE(t.untilRefreshEnded(ends));
        // Late answers of the cycle that gave way change nothing.
        const auto users = t.users();
        ASSERT_TRUE(t.untilIdle());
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
        // The loads the token failed are sent again and the new cycle waits for them: each user is
        // asked once with the new token, never more than ten at once.
        std::map<std::string, int> answered;
        for (const auto& request : t.requests(ANY_MEDIA_PATH))
            if (request.status == 200) ++answered[request.path];
        for (const auto& [path, count] : answered) EXPECT_EQ(count, 1) << path;
        if (c.firstStart) {
            EXPECT_EQ(answered.size(), t.users().size());
        }
        EXPECT_LE(t.service.maxConcurrentRequests(ANY_MEDIA_PATH), RefreshCycle::MAX_USERS_TOO_LOAD_AT_ONCE);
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
