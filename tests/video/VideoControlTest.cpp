/*
 * Tests the video player against a fake video service inside a headless app. The fixture builds
 * the app, the fake and the player; a test opens a video, then plays the part of the stream by
 * reporting statuses, or the part of the user by tapping and pressing keys. The fake records the
 * calls the player makes, and a counter records its close events. Opening stops the GPU renderer
 * and puts a darkened still in its place, so much of the checking is that each way of closing
 * brings the renderer and stage back exactly once.
 */
#include "video/VideoControl.h"

#include "app/Constants.h"
#include "controls/MessageBox.h"
#include "graphics/FTELabel.h"
#include "runtime/display/NativeOverlay.h"
#include "runtime/display/Quad.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/render/Renderer.h"
#include "support/FakeVideoService.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halvane {
namespace {

using runtime::VideoStreamStatus;
using Status = runtime::VideoStreamStatus;

constexpr int SW = 320;
// With the square below covering rows 100 to 419, 60 rows stay free under it; the tests tap there,
// at y 440, 450 and 470, to hit the stage outside the video.
constexpr int SH = 480;
// The photo-stream screen's square: the stage's width, below its title.
constexpr int VX = 0, VY = 100, VW = SW, VH = SW;
// The three channels differ, so the pixel checks can tell them apart.
constexpr std::uint32_t BACKGROUND = 0xFF8040;

// Holds one player that tests may open and close many times over. Tests that loop over cases reset
// closedCount at the start of each round, because the count runs on for the whole test.
class VideoControlTest : public testing::Test {
protected:
    void SetUp() override {
        Constants::initSizeConstants(SW, SH);
        MessageBox::setStage(app.app().stagePointer());
        auto service = std::make_unique<test::FakeVideoService>();
        // The app takes ownership of the service on the next line; this plain pointer stays behind
        // so that tests can steer the fake and read what it recorded.
        video = service.get();
        app.app().setVideoService(std::move(service));
        app.stage().addChild(std::make_shared<runtime::Quad>(SW, SH, BACKGROUND));
        app.nextFrame();
        control = std::make_unique<VideoControl>(app.app());
        closed = control->addEventListener(VideoControl::VIDEO_CLOSED, [this] { ++closedCount; });
        // As the main window does while a screen is open: the back key does not leave the app.
        keepApp = app.app().overlay().addEventListener<runtime::KeyboardEvent>(
            runtime::KeyboardEvent::KEY_DOWN, [](runtime::KeyboardEvent& e) { e.preventDefault(); });
    }
    void TearDown() override {
        // The player goes first, while the app it was built on is still alive. The message box
        // stage and the constants are static state, so they are cleared here or they would carry
        // over into the next test.
        control.reset();
        MessageBox::closeOpenMessageBoxes();
        MessageBox::setStage(nullptr);
        Constants::reset();
    }

    // Opens the player; the plane reports its render state a turn later, as the real one does.
    void open() {
        // A failing ASSERT only leaves open(); the calling test goes on after it.
        ASSERT_TRUE(control->loadVideo("http://127.0.0.1:9/media/1_2/standard_resolution.mp4", VX, VY, VW, VH));
        app.nextFrame();
        video->plane.reportRenderState();
    }
    // Needs a video that has been opened. The fake still hands out the stream after a close, which
    // is how expectRestored() can check its closed flag.
    test::FakeVideoStream& stream() { return *video->stream(); }
    void report(Status status) { stream().report(status); }
    runtime::Renderer& renderer() { return app.app().renderer(); }

    // The GPU layer is back as it was before the video.
    void expectRestored() {
        EXPECT_FALSE(control->isVideoLoaded());
        EXPECT_TRUE(control->isClosed());
        EXPECT_TRUE(renderer().isRunning());
        EXPECT_TRUE(renderer().isGpuLayerVisible());
        EXPECT_TRUE(app.stage().touchable());
        EXPECT_EQ(control->nativeStageOverlay(), nullptr);
        EXPECT_FALSE(control->pauseImage()->visible);
        EXPECT_EQ(video->plane.attached, nullptr);
        EXPECT_TRUE(stream().closed);
    }

    // Declared first and so destroyed last: the player and both subscriptions are gone before the
    // app.
    test::TestApp app{SW, SH};
    test::FakeVideoService* video = nullptr;
    std::unique_ptr<VideoControl> control;
    runtime::Subscription closed;
    runtime::Subscription keepApp;
    int closedCount = 0;
};

// A refused load must leave no trace but the message: no stream is made, the renderer and touch
// input carry on, and no close event is sent because nothing was opened.
TEST_F(VideoControlTest, WithoutAVideoPlaneTheMessageShowsAndNothingChanges) {
    video->setAvailable(false);
    EXPECT_FALSE(control->loadVideo("http://127.0.0.1:9/v.mp4", VX, VY, VW, VH));
    EXPECT_FALSE(control->isVideoLoaded());
    EXPECT_FALSE(VideoControl::isAnyVideoLoaded());
    // An ASSERT, because front() on the next line needs a box to exist.
    ASSERT_EQ(MessageBox::openMessageBoxes().size(), 1u);
    const auto& box = *MessageBox::openMessageBoxes().front();
    EXPECT_EQ(box.label()->getText(), "Video is not available on your device");
    EXPECT_FALSE(box.showsCancelButton());
    EXPECT_TRUE(video->streams.empty());
    EXPECT_TRUE(renderer().isRunning());
    EXPECT_TRUE(app.stage().touchable());
    EXPECT_EQ(closedCount, 0);

    // A later report brings the plane back.
    video->setAvailable(true);
    EXPECT_TRUE(control->loadVideo("http://127.0.0.1:9/v.mp4", VX, VY, VW, VH));
}

TEST_F(VideoControlTest, OpeningStopsTheRendererAndShowsTheDarkenedStillWithTheVideoCutOut) {
    open();
    EXPECT_TRUE(control->isVideoLoaded());
    EXPECT_EQ(stream().calls, (std::vector<std::string>{"play http://127.0.0.1:9/media/1_2/standard_resolution.mp4"}));
    EXPECT_EQ(video->plane.attached.get(), video->stream());
    EXPECT_EQ(video->plane.viewport(), (runtime::Rectangle{VX, VY, VW, VH}));
    EXPECT_FALSE(renderer().isRunning());
    EXPECT_FALSE(renderer().isGpuLayerVisible());
    EXPECT_FALSE(app.stage().touchable());

    auto& overlay = app.app().overlay();
    ASSERT_NE(control->nativeStageOverlay(), nullptr);
    EXPECT_EQ(overlay.items().front(), control->nativeStageOverlay());
    const auto& still = control->nativeStageOverlay()->bitmap();
    // The size has to be right before pixels are read at its last column and row.
    ASSERT_EQ(still.width(), SW);
    ASSERT_EQ(still.height(), SH);
    // 0xFF × 0.4 = 0x66, 0x80 × 0.4 = 0x33, 0x40 × 0.4 = 0x19; opacity unchanged.
    for (auto [x, y] : {std::pair{5, 5}, {SW - 1, VY - 1}, {5, VY + VH}, {SW - 1, SH - 1}}) {
        // Pixels are ARGB with alpha in the top byte. The four points hug the square from outside:
        // row 99 is the last above it and row 420 the first below. The tolerance of 1 allows for
        // rounding, as 0x40 × 0.4 is 25.6, which may become 0x19 or 0x1A.
        const std::uint32_t pixel = still.getPixel(x, y);
        EXPECT_EQ(pixel >> 24, 0xFFu) << x << "," << y;
        EXPECT_NEAR(double((pixel >> 16) & 0xFF), 0x66, 1) << x << "," << y;
        EXPECT_NEAR(double((pixel >> 8) & 0xFF), 0x33, 1) << x << "," << y;
        EXPECT_NEAR(double(pixel & 0xFF), 0x19, 1) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{VX, VY}, {VX + VW - 1, VY + VH - 1}, {SW / 2, VY + VH / 2}})
        EXPECT_EQ(still.getPixel(x, y) >> 24, 0u) << x << "," << y;

    // What the window shows: the still where the GPU layer was, no GPU frame drawn meanwhile.
    const auto gpuFrames = renderer().gpuFramesDrawn();
    // Half a second is 30 frames, in which the GPU frame count must not move.
    app.advance(0.5);
    EXPECT_EQ(renderer().gpuFramesDrawn(), gpuFrames);
    EXPECT_NEAR(double((app.renderToBitmap().getPixel(5, 5) >> 16) & 0xFF), 0x66, 1);
}

TEST_F(VideoControlTest, TheSymbolsSitInTheVideosRightCornersOneMarginIn) {
    open();
    const double margin = Constants::DISTANCE_BETWEEN_CONTROLS;
    // The size is cut to a whole number: 320 × 0.07 = 22.4 gives 22.
    const int size = int(VW * 0.07);
    const auto& pause = *control->pauseImage();
    EXPECT_DOUBLE_EQ(pause.width(), size);
    EXPECT_DOUBLE_EQ(pause.x, VW - margin - size);
    EXPECT_DOUBLE_EQ(pause.y, VY + margin);
    EXPECT_FALSE(pause.visible);

    // The indicator turns 0.05 rad a frame about its own centre, in the bottom-right corner.
    app.nextFrame();
    const auto& buffering = *control->bufferingImage();
    EXPECT_TRUE(buffering.visible);
    const double before = buffering.rotation;
    // Ten frames exactly, so the expected turn is 0.5 rad.
    app.advance(10 * test::TestApp::FRAME_TIME);
    EXPECT_NEAR(buffering.rotation - before, 10 * 0.05, 1e-9);
    // The matrix carries the bitmap's own centre to its place on the stage. That point must stay
    // half a symbol in from the margins after the turn, which shows that the rotation is about the
    // centre and not about the top-left corner.
    const auto m = buffering.transform();
    const double cx = buffering.bitmap().width() / 2.0, cy = buffering.bitmap().height() / 2.0;
    EXPECT_NEAR(m.a * cx + m.c * cy + m.tx, VW - margin - size / 2.0, 1e-9);
    EXPECT_NEAR(m.b * cx + m.d * cy + m.ty, VY + VH - margin - size / 2.0, 1e-9);
    // The length of (a, b) is the horizontal scale whatever the rotation, so this is the drawn
    // width.
    EXPECT_NEAR(std::hypot(m.a, m.b) * buffering.bitmap().width(), size, 1e-9);
}

// Each report of the stream, from a player that has just started playing, and what it leaves.
TEST_F(VideoControlTest, EveryStatusLeadsToTheStateAndActionItNames) {
    struct Case {
        Status status;
        bool playing, paused, buffering, closes;
    };
    // Each closing status also leaves the other three flags false. ConnectionClosed is the one row
    // that ends playing without closing. The last four rows equal the state before the report, so
    // those statuses must change none of the flags.
    const Case cases[] = {
        {Status::PlayStart, true, false, false, false},
        {Status::Paused, false, true, false, false},
        {Status::Resumed, true, false, false, false},
        {Status::SeekDone, true, false, false, false},
        {Status::BufferEmpty, true, false, true, false},
        {Status::BufferFull, true, false, false, false},
        {Status::ConnectionClosed, false, false, false, false},
        {Status::PlayStop, false, false, false, true},
        {Status::StreamNotFound, false, false, false, true},
        {Status::PlayFailed, false, false, false, true},
        {Status::InvalidFile, false, false, false, true},
        {Status::NoSupportedTrack, false, false, false, true},
        {Status::StreamFailed, false, false, false, true},
        {Status::ConnectionFailed, false, false, false, true},
        {Status::ConnectionRefused, false, false, false, true},
        {Status::ConnectionTimedOut, false, false, false, true},
        {Status::ConnectionShutDown, false, false, false, true},
        {Status::ConnectionSucceeded, true, false, false, false},
        {Status::SeekFailed, true, false, false, false},
        {Status::BufferFlush, true, false, false, false},
        {Status::VideoSizeChanged, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(runtime::describe(c.status)));
        closedCount = 0;
        open();
        report(Status::PlayStart);
        // PlayStart and BufferFull give a known start, playing and not buffering, so that the
        // effect of the status under test stands out.
        report(Status::BufferFull);
        report(c.status);
        EXPECT_EQ(control->isStreamPlaying(), c.playing);
        EXPECT_EQ(control->isStreamPaused(), c.paused);
        EXPECT_EQ(control->isBuffering(), c.buffering);
        EXPECT_EQ(control->isClosed(), c.closes);
        EXPECT_EQ(closedCount, c.closes ? 1 : 0);
        if (c.closes) expectRestored();
        // Ends the round in every case. If the status has closed the player already, this call
        // must add no event; otherwise it sends the first one. The count is 1 either way.
        control->closeVideo();
        EXPECT_EQ(closedCount, 1);
    }
}

TEST_F(VideoControlTest, TapsInsidePauseResumeAndRestartWhileTheBorderAndOutsideClose) {
    open();
    // Before playback has started a tap inside restarts the video.
    app.tap(SW / 2, VY + VH / 2);
    EXPECT_EQ(stream().calls.back(), "seek 0");

    report(Status::PlayStart);
    app.tap(SW / 2, VY + VH / 2);
    // The pause symbol appears with the tap itself, before the stream reports Paused. The test
    // then sends that report, and the next tap resumes.
    EXPECT_EQ(stream().calls.back(), "pause");
    EXPECT_TRUE(control->pauseImage()->visible);
    report(Status::Paused);
    app.tap(10, VY + 10);
    EXPECT_EQ(stream().calls.back(), "resume");
    EXPECT_FALSE(control->pauseImage()->visible);
    report(Status::Resumed);
    EXPECT_TRUE(control->isStreamPlaying());
    EXPECT_EQ(closedCount, 0);

    // The edges count as outside: a tap exactly on x = 0 or 320, or y = 100 or 420, closes the
    // video.
    const std::pair<double, double> closingTaps[] = {
        {VX, VY + 50},       // left border
        {VX + VW, VY + 50},  // right border
        {100, VY},           // top border
        {100, VY + VH},      // bottom border
        {100, VY - 20},      // above
        {100, VY + VH + 20}, // below
    };
    for (auto [x, y] : closingTaps) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        closedCount = 0;
        // The first round closes the player left playing above; later rounds open it afresh, so
        // they close it before playback has started.
        if (control->isClosed()) open();
        app.tap(x, y);
        EXPECT_EQ(closedCount, 1);
        expectRestored();
    }
}

// All paths run in turn on the same player, so each round also shows that it can be opened again
// after the previous way of closing.
TEST_F(VideoControlTest, EveryClosePathRestartsTheRendererAndReportsOnce) {
    struct Path {
        const char* name;
        std::function<void()> close;
    };
    const Path paths[] = {
        {"closeVideo", [this] { control->closeVideo(); }},
        {"tap outside", [this] { app.tap(10, SH - 10); }},
        {"back key", [this] { app.keyBack(); }},
        {"end of the video", [this] { report(Status::PlayStop); }},
        {"failure", [this] { report(Status::StreamNotFound); }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        closedCount = 0;
        open();
        report(Status::PlayStart);
        app.nextFrame();
        // Read before the close, because the tap and key paths run frames themselves and the GPU
        // layer may be drawn in those already.
        const auto gpuFrames = renderer().gpuFramesDrawn();
        path.close();
        EXPECT_EQ(closedCount, 1);
        expectRestored();
        // The GPU layer is drawn again.
        app.nextFrame();
        EXPECT_GT(renderer().gpuFramesDrawn(), gpuFrames);
    }
}

// A close event stands for an open video: closing before the first open sends none, and closing
// twice sends one.
TEST_F(VideoControlTest, ClosingAClosedPlayerOrFromWithinACloseReportsNothingMore) {
    control->closeVideo();
    EXPECT_EQ(closedCount, 0);

    open();
    // The stream reports a failure while it is being closed: the close is not run twice.
    stream().reportOnClose = Status::ConnectionFailed;
    control->closeVideo();
    EXPECT_EQ(closedCount, 1);
    control->closeVideo();
    EXPECT_EQ(closedCount, 1);
    expectRestored();
}

TEST_F(VideoControlTest, ClosingWhileBufferingHidesTheIndicatorOnTheNextFrame) {
    open();
    app.nextFrame();
    ASSERT_TRUE(control->bufferingImage()->visible);
    control->closeVideo();
    app.nextFrame();
    EXPECT_FALSE(control->bufferingImage()->visible);
    const double angle = control->bufferingImageAngle();
    // Twelve frames pass without the angle moving at all, so the frame step has really stopped and
    // is not just hidden.
    app.advance(0.2);
    EXPECT_EQ(control->bufferingImageAngle(), angle);

    // Buffering stopped and started again keeps one frame step running.
    open();
    // Both reports arrive with no frame between them. If the restart added a second frame step
    // beside the first, one frame would turn the indicator by twice the angle step.
    report(Status::BufferFull);
    report(Status::BufferEmpty);
    const double start = control->bufferingImageAngle();
    app.nextFrame();
    EXPECT_NEAR(control->bufferingImageAngle() - start, VideoControl::BUFFERING_ANGLE_STEP, 1e-9);
}

TEST_F(VideoControlTest, TheTapThatOpensThePlayerDoesNotReachIt) {
    // The play button's touch ends in the frame that opens the player; its click comes in the same
    // frame and must neither close nor restart the video.
    auto button = app.stage().addChild(std::make_shared<runtime::Quad>(40, 40, 0x000000));
    // The button covers x 10 to 50 and y 430 to 470, so the tap at (30, 450) hits its centre.
    button->setPosition(10, SH - 50);  // outside the video
    auto* target = button.get();
    auto touch = button->addEventListener<runtime::TouchEvent>(runtime::TouchEvent::TOUCH, [this, target](runtime::TouchEvent& t) {
        if (t.getTouch(target, runtime::TouchPhase::Ended))
            control->loadVideo("http://127.0.0.1:9/v.mp4", VX, VY, VW, VH);
    });
    // The press takes one frame and the release the next; the video is loaded while the release is
    // being handled.
    app.tap(30, SH - 30);
    // The tap lies below the video's bottom edge at y 420, so had it reached the player, it would
    // have closed it and raised the count.
    EXPECT_TRUE(control->isVideoLoaded());
    EXPECT_EQ(closedCount, 0);
}

}  // namespace
}  // namespace halvane
