/*
 * Plays videos through libmpv inside a test application and checks the reports and pixels that
 * come out. The fixture starts a local photo service, installs the video service and waits until
 * it is available; openStream then ties a new stream to the plane and collects its statuses. The
 * player works in real time on its own, so a test gives a command and runs frames until the
 * expected status shows up. The later tests serve addresses that must fail, an answer that breaks
 * off and a host with an unknown certificate.
 */
#include "runtime/video/MpvVideoService.h"

#include "photoservice/PhotoService.h"
#include "photoservice/VideoLibrary.h"
#include "runtime/Application.h"
#include "runtime/render/Renderer.h"
#include "runtime/video/VideoPlane.h"
#include "runtime/video/VideoStream.h"
#include "support/LoopbackServer.h"
#include "support/ServiceFixture.h"
#include "support/TestApp.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <thread>

// The resolver headers that cpp-httplib brings define STATUS, the name of the stream's notice.
#undef STATUS

namespace halvane::runtime {
namespace {

using Status = VideoStreamStatus;
constexpr std::uint32_t BACKGROUND = 0x00FF00;
// Covers x 0 to 159 and y 40 to 199 of the 240x320 stage, which leaves background on the right,
// above and below to compare with.
const Rectangle VIEWPORT{0, 40, 160, 160};

// The real player, headless, against the stand-in's video host.
class MpvVideoServiceTest : public testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from SetUp at once, and the test body does not run, so the null plane
        // is never used.
        if (photoservice::findExecutable("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
        baseURL = service.start(test::ServiceFixture::smallServiceOptions());
        app.stage().setColor(BACKGROUND);
        // Installed before the first frame and before video() is asked for, so the service used
        // below is this one.
        app.app().setVideoServiceMaker([](Application& application) {
            return std::make_unique<MpvVideoService>(application.tasks(), MpvVideoService::Options{.nullAudio = true});
        });
        app.nextFrame();
        auto& video = app.app().video();
        // The player becomes available only after some frames. A failed assertion here also keeps
        // the test body from running.
        ASSERT_TRUE(framesUntil([&] { return video.isAvailable(); })) << "libmpv did not start";
        ASSERT_EQ(video.planes().size(), 1u);
        plane = video.planes().front();
    }

    // Posts a new video on every call, so each test plays media of its own.
    std::string videoURL() {
        const auto id = service.postMedia(service.demoUserId(), "a video", true);
        return baseURL + "/media/" + id + "/standard_resolution.mp4";
    }

    // Frames on the wall clock (the player runs in real time) until the predicate holds.
    bool framesUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The predicate is tested before the deadline, so a condition that already holds succeeds
        // whatever the time.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // A short sleep gives the player time to work instead of spinning through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            app.nextFrame();
        }
        return true;
    }

    // A stream on the plane that records its reports.
    std::shared_ptr<VideoStream> openStream() {
        auto stream = app.app().video().createStream();
        // The member holds one listener, so opening another stream replaces the one for the stream
        // before.
        subscription = stream->addEventListener<VideoStreamStatusEvent>(
            VideoStreamStatusEvent::STATUS, [this](VideoStreamStatusEvent& e) { statuses.push_back(e.status()); });
        // The rectangle is set from the plane's own event. Listening starts before attachStream,
        // so an event raised by attaching is not missed.
        renderState = plane->addEventListener(VideoPlaneEvent::RENDER_STATE, [this] { plane->setViewport(VIEWPORT); });
        plane->attachStream(stream);
        return stream;
    }
    // Looks through everything reported since the list was last cleared, not just the latest
    // status.
    bool saw(Status status) const { return std::find(statuses.begin(), statuses.end(), status) != statuses.end(); }

    // Members are destroyed in reverse order: first the subscriptions, then the statuses their
    // listeners write to, then the app, and last the service that the app fetches from.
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
    // Waits for shown frames, not just for PlayStart, so that there is a picture to sample below.
    ASSERT_TRUE(framesUntil([&] { return plane->framesShown() >= 5; })) << "no frames";
    EXPECT_EQ(plane->viewport(), VIEWPORT);
    EXPECT_TRUE(saw(Status::PlayStart));
    EXPECT_TRUE(saw(Status::BufferFull));

    // The frames lie beneath the (empty) GPU layer, inside the rectangle only.
    Bitmap picture = app.renderToBitmap();
    std::set<std::uint32_t> colours;
    // A grid of 15 by 15 points, x from 5 to 145 and y from 45 to 185, all inside the viewport.
    for (int y = 45; y < 195; y += 10)
        for (int x = 5; x < 155; x += 10) colours.insert(picture.getPixel(x, y));
    // The background and a flat fill would give two colours at most.
    EXPECT_GT(colours.size(), 4u) << "the test picture has many colours";
    // One point to the right of the rectangle and one below it; both must still show the stage
    // colour, here with full alpha.
    EXPECT_EQ(picture.getPixel(200, 20), 0xFF00FF00u);
    EXPECT_EQ(picture.getPixel(100, 250), 0xFF00FF00u);

    ASSERT_TRUE(framesUntil([&] { return saw(Status::PlayStop); }));
    // Relies on the order of the enum: StreamNotFound and whatever follows it count as failures.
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
    // Each command waits for its own report before the next is given, so the order in which they
    // take effect is known.
    ASSERT_TRUE(framesUntil([&] { return saw(Status::Paused); }));
    stream->resume();
    ASSERT_TRUE(framesUntil([&] { return saw(Status::Resumed); }));
    stream->seek(0);
    ASSERT_TRUE(framesUntil([&] { return saw(Status::SeekDone); }));
    stream->close();
    // Nothing is reported once closed.
    const auto count = statuses.size();
    // Leaves time for a late report, which would raise the count.
    app.advance(0.3);
    for (int i = 0; i < 20; ++i) app.nextFrame();
    EXPECT_EQ(statuses.size(), count);
}

// Every failure is reported as one; which one is read from mpv's error and its log, which may come
// after the error, so only the player's own refusals are exact.
TEST_F(MpvVideoServiceTest, AddressesThatCannotPlayAreReportedAsFailures) {
    // An address with the failure it must give; nullopt accepts any status from StreamNotFound on.
    struct Case {
        const char* name;
        std::string url;
        std::optional<Status> exactly;
    };
    // This id belongs to a photo, so the .mp4 address built from it names no video.
    const std::string photo = service.postMedia(service.demoUserId(), "a photo", false);
    // The status and content type promise a video, so only reading the body can reveal that it is
    // none.
    service.setImageOverride("/media/test/broken.mp4", {200, "video/mp4", std::string(4000, 'x')});
    const Case cases[] = {
        {"a missing video", baseURL + "/media/" + photo + "/standard_resolution.mp4", std::nullopt},
        {"no server", "http://127.0.0.1:9/video.mp4", std::nullopt},
        {"not a video", baseURL + "/media/test/broken.mp4", std::nullopt},
        {"a local file", "file:///etc/passwd", Status::StreamNotFound},
        {"another protocol", "av://lavfi:testsrc", Status::StreamNotFound},
        {"two addresses in one", baseURL + "/a.mp4\n" + baseURL + "/b.mp4", Status::StreamNotFound},
        {"a playlist of local files", baseURL + "/media/test/list.m3u", std::nullopt},
        {"an HLS playlist of local files", baseURL + "/media/test/stream.m3u8", std::nullopt},
    };
    // These playlists arrive over http but list local files, which must fail just as a file
    // address given directly does. They need only be in place before the loop below plays them.
    service.setImageOverride("/media/test/list.m3u", {200, "audio/x-mpegurl", "#EXTM3U\n/etc/hostname\nfile:///etc/hostname\n"});
    service.setImageOverride("/media/test/stream.m3u8",
                             {200, "application/vnd.apple.mpegurl",
                              "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\nfile:///etc/hostname\n#EXT-X-ENDLIST\n"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the failure left by the previous case would end the wait at once.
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

// A host that declares an endless video and breaks off each answer: the player must give up, not
// ask again for the rest thousands of times.
TEST_F(MpvVideoServiceTest, AVideoThatBreaksOffEndsWithoutAStormOfRequests) {
    test::LoopbackServer host;
    std::atomic<int> requests{0};
    test::TempDir folder;
    photoservice::VideoLibrary library(folder.path());
    const auto video = library.video(150);
    ASSERT_TRUE(video);
    const std::string& start = *video;
    // Declares ten trillion bytes but sends only the first half of a real video. With a 1000-byte
    // file, a request from offset 0 gets 500 bytes, and one from offset 500 gets none; returning
    // false then cuts the answer short.
    host.server.Get("/endless.mp4", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.set_content_provider(
            std::size_t(10'000'000'000'000), "video/mp4",
            [&start](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset < start.size() / 2) sink.write(start.data() + offset, start.size() / 2 - offset);
                return offset < start.size() / 2;  // then the connection drops
            });
    });
    host.start();
    auto stream = openStream();
    stream->play(host.url("/endless.mp4"));
    // What arrived may play; then the stream ends, as at a failure or the end of the file.
    ASSERT_TRUE(framesUntil([&] { return saw(Status::PlayStop) || (!statuses.empty() && statuses.back() >= Status::StreamNotFound); }));
    // Leaves room for a few repeated requests, but not for a new one after every break.
    EXPECT_LE(requests.load(), 4);
    stream->close();
}

// A video host over https is checked against the system's certificates, as every https host is.
TEST_F(MpvVideoServiceTest, AVideoHostWithACertificateOfItsOwnIsRefused) {
    if (photoservice::findExecutable("openssl").empty()) GTEST_SKIP() << "openssl is not installed";
    test::TempDir folder;
    const auto key = folder / "key.pem", certificate = folder / "certificate.pem";
    // The certificate is signed with its own key, so no authority the system knows vouches for it.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                             key.string() + "' -out '" + certificate.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    photoservice::VideoLibrary library(folder.path());
    const auto video = library.video(150);
    ASSERT_TRUE(video);

    httplib::SSLServer host(certificate.c_str(), key.c_str());
    std::atomic<int> requests{0};
    host.Get("/video.mp4", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.set_content(*video, "video/mp4");
    });
    // Binding first makes the port known before the thread starts to serve.
    const int port = host.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { host.listen_after_bind(); });
    auto stream = openStream();
    stream->play("https://127.0.0.1:" + std::to_string(port) + "/video.mp4");
    // The result is kept and asserted only after the join: an assertion returns early, and
    // destroying a thread that can still be joined ends the whole process.
    const bool ended = framesUntil([&] { return !statuses.empty() && statuses.back() >= Status::StreamNotFound; });
    host.stop();
    serving.join();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(saw(Status::PlayStart));
    // The refusal must come during the TLS handshake, before any HTTP request is sent.
    EXPECT_EQ(requests.load(), 0);
    stream->close();
}

}  // namespace
}  // namespace halvane::runtime
