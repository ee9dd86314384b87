// The video player on libmpv against the stand-in's video host, headless at 540 × 960.
//
// BM_PlayTapToFirstFrame: wall time from loadVideo (what the play button's tap calls) to the first
//   frame of the 640-pixel MP4 shown on the video plane, frames running meanwhile. The video file
//   is made before the measurement (the in-app stand-in makes its files at start-up).
// BM_EventThreadTimePerFrameWhilePlaying: the event thread's time per frame while a video plays
//   (the GPU layer stopped, no GPU frame drawn): "frame_ms" is the frame as the headless loop runs
//   it (tasks, the indicator's step, input, a walk of the layers), "draw_ms" one drawing of the
//   layers on the software renderer (the newest frame's upload, the video and the still picture
//   rasterised on the CPU), which a window adds on its GPU renderer.

#include "app/Constants.h"
#include "photoservice/PhotoService.h"
#include "runtime/render/Renderer.h"
#include "runtime/video/VideoPlane.h"
#include "support/ServiceFixture.h"
#include "support/TestApp.h"
#include "video/VideoControl.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <thread>

using namespace halvane;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int W = 540, H = 960;

struct Scene {
    Scene() {
        url = service.start(test::ServiceFixture::smallServiceOptions());
        const auto id = service.postMedia(service.demoUserId(), "a video", true);
        url += "/media/" + id + "/standard_resolution.mp4";
        // The file is made by ffmpeg on the first request.
        httplib::Client client(service.baseUrl());
        client.set_read_timeout(60);
        client.Get(url.substr(service.baseUrl().size()));
        Constants::initSizeConstants(W, H);
        app.nextFrame();
        control = std::make_unique<VideoControl>(app.app());
        while (!control->isVideoAvailable()) frame();
    }
    ~Scene() {
        control.reset();
        Constants::reset();
    }
    // One frame on the wall clock's pace.
    void frame() {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        app.nextFrame();
    }
    bool play() {
        if (!control->loadVideo(url, 0, 200, W, W)) return false;
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!control->videoPlane() || control->videoPlane()->framesShown() == 0) {
            if (Clock::now() > deadline) return false;
            frame();
        }
        return true;
    }

    photoservice::PhotoService service;
    std::string url;
    test::TestApp app{W, H};
    std::unique_ptr<VideoControl> control;
};

void BM_PlayTapToFirstFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        const auto begin = Clock::now();
        if (!scene.play()) {
            state.SkipWithError("no frame arrived");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        scene.control->closeVideo();
        scene.frame();
    }
}
BENCHMARK(BM_PlayTapToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EventThreadTimePerFrameWhilePlaying(benchmark::State& state) {
    Scene scene;
    if (!scene.play()) {
        state.SkipWithError("no frame arrived");
        return;
    }
    auto& renderer = scene.app.app().renderer();
    double frames = 0, frameSeconds = 0, drawSeconds = 0;
    for (auto _ : state) {
        // The video is three seconds long: it starts again when it has closed.
        if (!scene.control->isVideoLoaded() && !scene.play()) break;
        // A frame every 1/60 s, as the loop paces them.
        std::this_thread::sleep_for(std::chrono::microseconds(16'000));
        const auto gpuFrames = renderer.gpuFramesDrawn();
        const auto begin = Clock::now();
        scene.app.nextFrame();
        const auto framed = Clock::now();
        // The drawing of the layers, which headless frames leave out.
        renderer.renderFrame();
        const auto drawn = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(framed - begin).count());
        if (!scene.control->isVideoLoaded()) continue;
        if (renderer.gpuFramesDrawn() != gpuFrames) {
            state.SkipWithError("the GPU layer was drawn while the video played");
            break;
        }
        frameSeconds += std::chrono::duration<double>(framed - begin).count();
        drawSeconds += std::chrono::duration<double>(drawn - framed).count();
        ++frames;
    }
    if (frames > 0) {
        state.counters["frame_ms"] = 1000 * frameSeconds / frames;
        state.counters["draw_ms"] = 1000 * drawSeconds / frames;
    }
}
BENCHMARK(BM_EventThreadTimePerFrameWhilePlaying)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);

}  // namespace
