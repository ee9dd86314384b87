#include "runtime/video/MpvVideoService.h"

#include "photoservice/PhotoService.h"
#include "photoservice/VideoLibrary.h"
#include "runtime/Application.h"
#include "runtime/render/Renderer.h"
#include "runtime/video/VideoPlane.h"
#include "runtime/video/VideoStream.h"
#include "support/ServiceFixture.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <thread>

namespace halvane::runtime {
namespace {

using Status = VideoStreamStatus;
constexpr std::uint32_t BACKGROUND = 0x00FF00;
const Rectangle VIEWPORT{0, 40, 160, 160};

// The real player, headless, against the stand-in's video host.
class MpvVideoServiceTest : public testing::Test {
protected:
    void SetUp() override {
        if (photoservice::findExecutable("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
        baseURL = service.start(test::ServiceFixture::smallServiceOptions());
        app.stage().setColor(BACKGROUND);
        app.app().setVideoServiceMaker([](Application& application) {
            return std::make_unique<MpvVideoService>(application.tasks(), MpvVideoService::Options{.nullAudio = true});
        });
        app.nextFrame();
        auto& video = app.app().video();
        ASSERT_TRUE(framesUntil([&] { return video.isAvailable(); })) << "libmpv did not start";
        ASSERT_EQ(video.planes().size(), 1u);
        plane = video.planes().front();
    }

    std::string videoURL() {
        const auto id = service.postMedia(service.demoUserId(), "a video", true);
        return baseURL + "/media/" + id + "/standard_resolution.mp4";
    }

    // Frames on the wall clock (the player runs in real time) until the predicate holds.
    bool framesUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            app.nextFrame();
        }
        return true;
    }

    // A stream on the plane that records its reports.
    std::shared_ptr<VideoStream> openStream() {
        auto stream = app.app().video().createStream();
        subscription = stream->addEventListener<VideoStreamStatusEvent>(
            VideoStreamStatusEvent::STATUS, [this](VideoStreamStatusEvent& e) { statuses.push_back(e.status()); });
        renderState = plane->addEventListener(VideoPlaneEvent::RENDER_STATE, [this] { plane->setViewport(VIEWPORT); });
        plane->attachStream(stream);
        return stream;
    }
    bool saw(Status status) const { return std::find(statuses.begin(), statuses.end(), status) != statuses.end(); }

    photoservice::PhotoService service;
    std::string baseURL;
    test::TestApp app{240, 320};
    VideoPlane* plane = nullptr;
    std::vector<Status> statuses;
    Subscription subscription;
    Subscription renderState;
};

TEST_F(MpvVideoServiceTest, ASeededVideoPlaysToItsEndInThePlanesRectangle) {
    auto stream = openStream();
    stream->play(videoURL());
    ASSERT_TRUE(framesUntil([&] { return plane->framesShown() >= 5; })) << "no frames";
    EXPECT_EQ(plane->viewport(), VIEWPORT);
    EXPECT_TRUE(saw(Status::PlayStart));
    EXPECT_TRUE(saw(Status::BufferFull));

    // The frames lie beneath the (empty) GPU layer, inside the rectangle only.
    Bitmap picture = app.renderToBitmap();
    std::set<std::uint32_t> colours;
    for (int y = 45; y < 195; y += 10)
        for (int x = 5; x < 155; x += 10) colours.insert(picture.getPixel(x, y));
    EXPECT_GT(colours.size(), 4u) << "the test picture has many colours";
    EXPECT_EQ(picture.getPixel(200, 20), 0xFF00FF00u);
    EXPECT_EQ(picture.getPixel(100, 250), 0xFF00FF00u);

    ASSERT_TRUE(framesUntil([&] { return saw(Status::PlayStop); }));
    EXPECT_FALSE(std::any_of(statuses.begin(), statuses.end(), [](Status s) {
        return s >= Status::StreamNotFound;
    }));
    stream->close();
    plane->attachStream(nullptr);
}

TEST_F(MpvVideoServiceTest, PauseResumeAndSeekAreReported) {
    auto stream = openStream();
    stream->play(videoURL());
    ASSERT_TRUE(framesUntil([&] { return saw(Status::PlayStart); }));
    stream->pause();
    ASSERT_TRUE(framesUntil([&] { return saw(Status::Paused); }));
    stream->resume();
    ASSERT_TRUE(framesUntil([&] { return saw(Status::Resumed); }));
    stream->seek(0);
    ASSERT_TRUE(framesUntil([&] { return saw(Status::SeekDone); }));
    stream->close();
    // Nothing is reported once closed.
    const auto count = statuses.size();
    app.advance(0.3);
    for (int i = 0; i < 20; ++i) app.nextFrame();
    EXPECT_EQ(statuses.size(), count);
}

// Every failure is reported as one; which one is read from mpv's error and its log, which may come
// after the error, so only the player's own refusals are exact.
TEST_F(MpvVideoServiceTest, AddressesThatCannotPlayAreReportedAsFailures) {
    struct Case {
        const char* name;
        std::string url;
        std::optional<Status> exactly;
    };
    const std::string photo = service.postMedia(service.demoUserId(), "a photo", false);
    service.setImageOverride("/media/test/broken.mp4", {200, "video/mp4", std::string(4000, 'x')});
    const Case cases[] = {
        {"a missing video", baseURL + "/media/" + photo + "/standard_resolution.mp4", std::nullopt},
        {"no server", "http://127.0.0.1:9/video.mp4", std::nullopt},
        {"not a video", baseURL + "/media/test/broken.mp4", std::nullopt},
        {"a local file", "file:///etc/passwd", Status::StreamNotFound},
        {"another protocol", "av://lavfi:testsrc", Status::StreamNotFound},
        {"two addresses in one", baseURL + "/a.mp4\n" + baseURL + "/b.mp4", Status::StreamNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        auto stream = openStream();
        stream->play(c.url);
        ASSERT_TRUE(framesUntil([&] { return !statuses.empty() && statuses.back() >= Status::StreamNotFound; }));
        if (c.exactly) {
            EXPECT_EQ(statuses.back(), *c.exactly) << describe(statuses.back());
        }
        EXPECT_FALSE(saw(Status::PlayStart));
        stream->close();
    }
}

}  // namespace
}  // namespace halvane::runtime
