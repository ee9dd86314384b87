/*
 * Takes the whole app through a log-in and two further refreshes and checks that the share prompt
 * opens with the one that finds four used days.
 */
#include "shell/AppData.h"
#include "shell/Prompts.h"
#include "support/RefreshApp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace halvane::test {
namespace {

TEST(PromptsE2E, TheSharePromptFollowsTheRefreshThatReachesTheListOnTheFourthDay) {
    RefreshApp app;
    app.start();
    ASSERT_TRUE(app.untilRefreshEnded(0));
    EXPECT_TRUE(app.messages().empty()) << "the first day asks nothing";

    // Setting the counter on the live instance brings the fourth day without moving a clock.
    AppData::instance().usedDaysCount = 4;
    ASSERT_TRUE(app.refresh());
    const auto messages = app.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), std::string(Prompts::SHARE_MESSAGE)), 1);
    EXPECT_EQ(AppData::instance().askedToLikeCount, 1);

    // Another refresh the same day asks nothing more.
    ASSERT_TRUE(app.refresh());
    EXPECT_EQ(app.messages().size(), messages.size());
}

}  // namespace
}  // namespace halvane::test
