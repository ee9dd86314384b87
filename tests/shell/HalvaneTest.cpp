/*
 * Runs the application object inside a ShellFixture for a named platform and checks what
 * activation, deactivation and uncaught errors do to the renderer, the message boxes and the
 * analytics. Calls to the analytics service are recorded, and operations() flattens them into one
 * list so that their order can be compared. The usage counters and the list of open message boxes
 * are static or belong to a singleton, so they outlive a single fixture; activation is what sets
 * the counters back to zero.
 */
#include "shell/Halvane.h"

#include "PhotoStreamView/PhotoStreamView.h"

#include "app/Constants.h"
#include "controls/MessageBox.h"
#include "graphics/FTELabel.h"
#include "graphics/ImageRepository.h"
#include "runtime/render/Renderer.h"
#include "shell/AppData.h"
#include "shell/ShellFixture.h"
#include "support/TreeQueries.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>

namespace halvane {
namespace {

using test::ShellFixture;

// A logged event appears under its own name and every other call under its operation, so a single
// list shows where the events fall between startSession and stopSession.
std::vector<std::string> operations(const test::RecordingAnalyticsService& service) {
    std::vector<std::string> names;
    for (const auto& call : service.calls)
        names.push_back(call.operation == "logEvent" ? call.name : call.operation);
    return names;
}

TEST(HalvaneTest, ActivationOpensOneSessionAndStartsTheRenderer) {
    ShellFixture shell("Android");
    // With false the fixture stops short of the activation, which on Android comes with the next
    // frame. That leaves a moment to check that nothing runs and nothing was sent before it.
    shell.start(false);
    EXPECT_FALSE(shell.halvane->isActive());
    EXPECT_FALSE(shell.app.app().renderer().isRunning());
    EXPECT_EQ(shell.analytics->calls.size(), 0u);

    shell.app.nextFrame();
    EXPECT_TRUE(shell.halvane->isActive());
    EXPECT_TRUE(shell.app.app().renderer().isRunning());
    EXPECT_EQ(shell.halvane->activationCount(), 1);

    // A repeated report changes nothing: no second session, counters not reset again.
    ImageRepository::instance().loadedSmallBitmapsCount = 4;
    const double activatedAt = shell.halvane->activationTime();
    // Time has to move on before the repeated report; otherwise an activation time that was
    // wrongly set again would equal the old one and pass unnoticed.
    shell.app.advance(0.5);
    shell.halvane->onActivate();
    EXPECT_EQ(shell.halvane->activationCount(), 1);
    EXPECT_EQ(shell.halvane->activationTime(), activatedAt);
    EXPECT_EQ(ImageRepository::instance().loadedSmallBitmapsCount, 4);
    EXPECT_EQ(operations(*shell.analytics), (std::vector<std::string>{"configure", "startSession"}));
    // The configuration is dereferenced on the next line, so its absence must end the test.
    ASSERT_TRUE(shell.analytics->configuration);
    EXPECT_EQ(shell.analytics->configuration->appVersion, "1.0.0");
}

TEST(HalvaneTest, OnIOSTheActivationAfterStartUpIsARepeat) {
    ShellFixture shell("iOS");
    shell.start(false);
    // On iOS the app is already active when start returns, before any frame. The activation that
    // arrives with the next frame must then add neither a count nor a second startSession.
    EXPECT_TRUE(shell.halvane->isActive());
    shell.app.nextFrame();
    EXPECT_EQ(shell.halvane->activationCount(), 1);
    EXPECT_EQ(operations(*shell.analytics), (std::vector<std::string>{"configure", "startSession"}));
}

TEST(HalvaneTest, DeactivationReportsTheSessionSummaryAndStops) {
    ShellFixture shell("Android");
    shell.start();
    // Each counter gets a different value, so two counters swapped in the summary would be
    // noticed.
    ImageRepository::instance().loadedSmallBitmapsCount = 7;
    ImageRepository::instance().loadedLargeBitmapsCount = 2;
    PhotoStreamView::viewsCount = 3;
    PhotoStreamView::videoViewsCount = 1;
    PhotoStreamView::likesCount = 4;
    PhotoStreamView::nineViewUsagesCount = 5;
    // The summary gives whole seconds, cut off and not rounded: 2.9 is reported as "2".
    shell.app.clock().advance(2.9);
    shell.app.app().deactivate();

    EXPECT_FALSE(shell.halvane->isActive());
    EXPECT_FALSE(shell.app.app().renderer().isRunning());
    // The order matters: both summaries are logged before stopSession, so they still fall inside
    // the session they describe.
    EXPECT_EQ(operations(*shell.analytics), (std::vector<std::string>{"configure", "startSession", "SessionSummary1",
                                                                      "SessionSummary2", "stopSession"}));
    // at(0) throws if the event was never logged. The whole property map is compared, so a
    // property too many fails as well as a missing or wrong one. The values are texts, numbers
    // included.
    auto summary = shell.analytics->events("SessionSummary1").at(0);
    EXPECT_EQ(summary, (runtime::AnalyticsService::Properties{{"UsedDaysCount", "1"},
                                                             {"ActivationCount", "1"},
                                                             {"UsageTime", "2"},
                                                             {"UsersCount", "0"},
                                                             {"LoadedSmallImagesCount", "7"},
                                                             {"LoadedLargeImagesCount", "2"},
                                                             {"PhotoStreamViewsCount", "3"},
                                                             {"VideoViewsCount", "1"},
                                                             {"LikesCount", "4"},
                                                             {"NineViewUsagesCount", "5"}}));
    EXPECT_EQ(shell.analytics->events("SessionSummary2").at(0),
              (runtime::AnalyticsService::Properties{{"UsersAndTagsViewsCount", "0"}, {"SearchCount", "0"}}));

    // The next activation opens a new session and counts afresh.
    shell.app.app().activate();
    // The activation count runs on across sessions, unlike the usage counters, which start again
    // from zero.
    EXPECT_EQ(shell.halvane->activationCount(), 2);
    EXPECT_EQ(ImageRepository::instance().loadedSmallBitmapsCount, 0);
    EXPECT_EQ(ImageRepository::instance().loadedLargeBitmapsCount, 0);
    for (int counter : {PhotoStreamView::viewsCount, PhotoStreamView::videoViewsCount, PhotoStreamView::likesCount,
                        PhotoStreamView::nineViewUsagesCount}) {
        EXPECT_EQ(counter, 0);
    }
    EXPECT_EQ(operations(*shell.analytics).back(), "startSession");
    EXPECT_TRUE(shell.app.app().renderer().isRunning());
}

TEST(HalvaneTest, DeactivationClosesMessageBoxesWithoutTheirHandlers) {
    ShellFixture shell("Android");
    shell.start();
    // Counts calls from all the handlers of both boxes. It must stay 0, since closing the boxes on
    // deactivation is not an answer by the user.
    int handled = 0;
    MessageBox::showMessage("one", [&] { ++handled; }, [&] { ++handled; });
    MessageBox::showMessage("two", [&] { ++handled; });
    shell.app.app().deactivate();
    shell.app.app().activate();
    EXPECT_TRUE(MessageBox::openMessageBoxes().empty());
    // The list of open boxes and the display tree are checked separately, because a box could
    // leave one and remain in the other.
    EXPECT_EQ(test::findAllOfType<MessageBox>(shell.app.stage()).size(), 0u);
    EXPECT_EQ(handled, 0);
}

// Goes through activation, deactivation and a failing task, each of which is reported on Android,
// and expects no analytics call at all, not even configure. The rest works as elsewhere:
// activations are counted and the error is shown in a box.
TEST(HalvaneTest, OnTheDesktopNothingIsSent) {
    ShellFixture shell("Linux");
    shell.start();
    EXPECT_FALSE(Constants::isAndroid || Constants::isIOS);
    shell.app.clock().advance(1);
    shell.app.app().deactivate();
    shell.app.app().activate();
    // A posted task does not run at once but with the next frame, so the exception surfaces inside
    // nextFrame and not here.
    shell.app.app().tasks().post([] { throw std::runtime_error("failed"); });
    shell.app.nextFrame();
    EXPECT_TRUE(shell.analytics->calls.empty());
    EXPECT_EQ(shell.halvane->activationCount(), 2);
    EXPECT_EQ(MessageBox::openMessageBoxes().size(), 1u);
}

TEST(HalvaneTest, UncaughtErrorsAreShownAndReported) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        // The code of a std::system_error, as text; "0" for whatever carries no code, including a
        // thrown value that is no exception.
        std::string id;
        std::string message;
    };
    // Built outside the table because the wording of what() depends on the standard library. The
    // expected message is taken from the same object that is thrown.
    const std::system_error diskError(std::make_error_code(std::errc::io_error), "Disk");
    const Case cases[] = {
        {"plain error", [] { throw std::runtime_error("Photo list broke"); }, "0", "Photo list broke\n"},
        {"system error", [&] { throw diskError; }, std::to_string(int(std::errc::io_error)),
         std::string(diskError.what()) + "\n"},
        {"not an exception", [] { throw 42; }, "0", "Unknown error\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case gives an empty analytics record, so exactly one "Error"
        // event can be expected.
        ShellFixture shell("Android");
        shell.start();
        shell.app.app().tasks().post(c.fail);
        shell.app.nextFrame();

        // front() on an empty list would be undefined, so the size has to be asserted first.
        ASSERT_EQ(MessageBox::openMessageBoxes().size(), 1u);
        auto& box = *MessageBox::openMessageBoxes().front();
        EXPECT_EQ(box.label()->getText(), c.message);
        EXPECT_TRUE(box.showsCancelButton());
        auto errors = shell.analytics->events("Error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], (runtime::AnalyticsService::Properties{{"ID", c.id}, {"Message", c.message}}));
        // The app goes on: the next frame runs normally.
        shell.app.nextFrame();
        EXPECT_TRUE(shell.halvane->isActive());
    }
}

}  // namespace
}  // namespace halvane
