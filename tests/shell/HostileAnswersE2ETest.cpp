// The whole app against a service whose answers never end or nest without end, or that refuses
// every token it gives: each cycle ends with the connection error, and the app keeps running.
#include "support/RefreshApp.h"

#include "graphics/ImageRepository.h"
#include "model/User.h"
#include "service/v1/Instagram.h"
#include "shell/MainWindow.h"
#include "shell/RefreshCycle.h"

#include <gtest/gtest.h>

#include <regex>

namespace halvane::test {
namespace {

using photoservice::FaultKind;

const std::vector<std::string> CONNECTION_MESSAGE{std::string(RefreshCycle::CONNECTION_ERROR_MESSAGE)};

photoservice::Fault fixedBody(std::string pattern, std::string body) {
    auto fault = makeFault(std::move(pattern), FaultKind::FixedBody, 0, 200);
    fault.body = std::move(body);
    return fault;
}

TEST(HostileAnswersE2E, AFollowPageThatPointsAtItselfIsReadOnce) {
    RefreshApp t;
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    const auto users = t.users();
    const std::string self = t.baseURL + "/v1/users/" + Instagram::instance().loggedInAccount->id +
                             "/follows?access_token=" + Instagram::instance().accessToken.value_or("") + "&cursor=7";
    t.service.addFault(fixedBody(FOLLOWS_PATH, R"({"meta":{"code":200},"data":[],"pagination":{"next_url":")" + self + "\"}}"));
    t.service.clearRequestLog();
    ASSERT_TRUE(t.refresh());
    EXPECT_EQ(t.requests(FOLLOWS_PATH).size(), 2u);
    EXPECT_EQ(t.messages(), CONNECTION_MESSAGE);
    EXPECT_EQ(t.users(), users);
    EXPECT_FALSE(t.window().isLoading);
}

// With the token stored, each start asks who the user is first.
TEST(HostileAnswersE2E, AHostileAnswerToTheSignedInUserEndsTheStartWithTheMessage) {
    struct Case {
        const char* name;
        photoservice::Fault fault;
        std::size_t signOuts;
    };
    const Case cases[] = {
        {"nested 150000 deep", fixedBody("/v1/users/self/?",
                                         R"({"meta":{"code":200},"data":{"id":"1","x":)" + std::string(150000, '[') +
                                             std::string(150000, ']') + "}}"),
         0},
        {"every token refused", makeFault("/v1/users/self/?", FaultKind::ErrorStatus, 0, 400), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefreshApp t;
        t.start();
        ASSERT_TRUE(t.untilRefreshEnded(0));
        t.stop();
        auto fault = c.fault;
        if (fault.kind == FaultKind::ErrorStatus) fault.meta = {{"error_type", "OAuthAccessTokenException"}};
        t.service.addFault(fault);
        t.service.clearRequestLog();
        t.start();
        ASSERT_TRUE(t.untilRefreshEnded(0));
        EXPECT_EQ(t.messages(), CONNECTION_MESSAGE);
        EXPECT_EQ(t.requests("/accounts/logout/?").size(), c.signOuts);
        EXPECT_LE(t.requests("/v1/users/self/?").size(), 2 * (c.signOuts + 1));
        EXPECT_FALSE(t.window().isLoading);
    }
}

// Images that once hung a decoder or exploded its memory, for some of the thumbnails: the others
// still arrive, and the app still stops at once.
TEST(HostileAnswersE2E, HostileThumbnailsLeaveTheOthersShowingAndTheExitPrompt) {
    const std::string hostile = "/media/[0-9]*[0257]_[0-9]+/thumbnail\\.jpg";
    RefreshApp t;
    t.service.addFault(makeFault(hostile, FaultKind::HostileImage));
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    const auto images = [&] { return t.requests("/media/.*\\.jpg"); };
    const auto settled = [&] {
        auto& repository = ImageRepository::instance();
        return repository.loaders().empty() && repository.decodingCount() == 0;
    };
    ASSERT_TRUE(t.framesUntil([&] { return !images().empty() && settled(); }));
    std::size_t hostileCount = 0;
    for (const auto& request : images()) hostileCount += std::regex_match(request.path, std::regex(hostile));
    ASSERT_GT(hostileCount, 0u);
    ASSERT_LT(hostileCount, images().size());
    // Every image but the hostile ones was decoded into a pool.
    const auto& repository = ImageRepository::instance();
    EXPECT_EQ(repository.loadedSmallBitmapsCount + repository.loadedLargeBitmapsCount,
              int(images().size() - hostileCount));
    // Stopping once waited for decoders stuck on such images, for ever.
    t.stop();
}

}  // namespace
}  // namespace halvane::test
