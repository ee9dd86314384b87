/*
 * Checks how a loaded video interacts with the renderer, with activation and with the back key.
 * The fixture puts a fake video service into the app, and the tests play its part by reporting
 * stream states by hand. The renderer stands still while a video is loaded and runs again once the
 * video is gone, provided the app is active.
 */
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/render/Renderer.h"
#include "support/FakeVideoService.h"
#include "tests/shell/ShellFixture.h"
#include "video/VideoControl.h"

#include <gtest/gtest.h>

namespace halvane::test {
namespace {

using Status = runtime::VideoStreamStatus;

class HalvaneVideoTest : public testing::Test {
protected:
    void SetUp() override {
        // The app takes ownership of the service, so the raw pointer is taken before the move. It
        // is valid only as long as the app keeps that service.
        auto service = std::make_unique<FakeVideoService>();
        video = service.get();
        shell.app.app().setVideoService(std::move(service));
        shell.start();
        ASSERT_NE(VideoControl::instance(), nullptr);
    }
    void play() {
        ASSERT_TRUE(VideoControl::instance()->loadVideo("http://127.0.0.1:9/v.mp4", 0, 100, 320, 320));
        // Loading alone does not report playback. The fake stream waits for the test to do so,
        // which makes each change of state happen at a known point.
        video->stream()->report(Status::PlayStart);
    }
    runtime::Renderer& renderer() { return shell.app.app().renderer(); }

    ShellFixture shell;
    FakeVideoService* video = nullptr;
};

TEST_F(HalvaneVideoTest, TheRendererStaysStoppedThroughAnActivationWhileAVideoIsLoaded) {
    play();
    EXPECT_FALSE(renderer().isRunning());
    // Activation normally starts the renderer; here it must leave it stopped, because the video is
    // still loaded. Only PlayStop sets it going.
    shell.app.app().deactivate();
    shell.app.app().activate();
    EXPECT_TRUE(shell.halvane->isActive());
    EXPECT_FALSE(renderer().isRunning());
    video->stream()->report(Status::PlayStop);
    EXPECT_TRUE(renderer().isRunning());

    // A video that ends in the background leaves the renderer to the next activation.
    play();
    shell.app.app().deactivate();
    video->stream()->report(Status::PlayStop);
    EXPECT_FALSE(renderer().isRunning());
    shell.app.app().activate();
    EXPECT_TRUE(renderer().isRunning());
}

TEST_F(HalvaneVideoTest, TheBackKeyOverAScreenClosesTheVideoAndTheAppStaysOpen) {
    ASSERT_TRUE(shell.framesUntil([&] { return shell.window().list() != nullptr; }));
    ASSERT_TRUE(shell.window().showScreen(std::make_shared<runtime::DisplayObjectContainer>()));
    // Waits a little longer than the transition, so the screen is fully in place before the video
    // covers it.
    shell.app.advance(MainWindow::PHOTO_VIEW_TRANSITION_TIME + 0.1);
    play();
    int closed = 0;
    auto closing = VideoControl::instance()->addEventListener(VideoControl::VIDEO_CLOSED, [&] { ++closed; });
    shell.app.keyBack();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(VideoControl::isAnyVideoLoaded());
    EXPECT_TRUE(shell.app.app().isActive());
    EXPECT_TRUE(renderer().isRunning());
}

}  // namespace
}  // namespace halvane::test
