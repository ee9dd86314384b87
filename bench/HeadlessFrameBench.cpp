// The headless app's frames at 1080 × 1920 on the main list, against the stand-in service with
// a small seed, no picture asked for: what a frame costs the event thread while the list rests,
// and while it is flung up and down (input, throw, binding, layout, the walk of the display list);
// then the time of one screenshot, where the pixels are drawn.
#include "support/RefreshApp.h"

#include "lists/PhotoStreamsList.h"
#include "runtime/pixels/Bitmap.h"
#include "shell/MainWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using halvane::PhotoStreamsList;
using halvane::test::RefreshApp;
using Clock = std::chrono::steady_clock;
using Backend = halvane::runtime::GraphicsContext::Backend;

constexpr int WIDTH = 1080, HEIGHT = 1920;

struct Scene {
    RefreshApp app;
    std::shared_ptr<PhotoStreamsList> list;

    explicit Scene(Backend picture = Backend::Software)
        : app(RefreshApp::smallService(), WIDTH, HEIGHT, nullptr, picture) {
        app.start();
        app.untilRefreshEnded(0);
        list = std::dynamic_pointer_cast<PhotoStreamsList>(app.window().list());
        // Let the thumbnails arrive and the start-up motion end.
        const auto until = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < until) app.framesUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    double timedFrame() {
        const auto start = Clock::now();
        app.app.nextFrame();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

void report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50ms"] = ms[ms.size() / 2];
    state.counters["p99ms"] = ms[ms.size() * 99 / 100];
    state.counters["maxms"] = ms.back();
}

void BM_HeadlessIdleMainListFrame(benchmark::State& state) {
    Scene scene;
    std::vector<double> ms;
    for (auto _ : state) {
        const double spent = scene.timedFrame();
        ms.push_back(spent);
        state.SetIterationTime(spent / 1000);
    }
    report(state, ms);
}
BENCHMARK(BM_HeadlessIdleMainListFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_HeadlessFlingFrame(benchmark::State& state) {
    Scene scene;
    auto& app = scene.app.app;
    std::vector<double> ms;
    bool down = true;
    int flings = 0;
    for (auto _ : state) {
        if (!scene.list || !scene.list->isScrolling()) {
            // A quick swipe of five frames, down the list or back up at its ends.
            if (scene.list->verticalScrollPosition() >= scene.list->maxVerticalScrollPosition() - 1) down = false;
            if (scene.list->verticalScrollPosition() <= 0) down = true;
            const double from = down ? HEIGHT * 0.8 : HEIGHT * 0.2, to = down ? HEIGHT * 0.35 : HEIGHT * 0.65;
            app.app().input().enqueueTouch(1, halvane::runtime::TouchPhase::Began, WIDTH / 2.0, from);
            for (int i = 1; i <= 5; ++i) {
                ms.push_back(scene.timedFrame());
                app.app().input().enqueueTouch(1, halvane::runtime::TouchPhase::Moved, WIDTH / 2.0,
                                               from + (to - from) * i / 5);
            }
            ms.push_back(scene.timedFrame());
            app.app().input().enqueueTouch(1, halvane::runtime::TouchPhase::Ended, WIDTH / 2.0, to);
            ++flings;
        }
        const double spent = scene.timedFrame();
        ms.push_back(spent);
        state.SetIterationTime(spent / 1000);
    }
    report(state, ms);
    state.counters["flings"] = flings;
}
BENCHMARK(BM_HeadlessFlingFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1200);

// On the software renderer, and on the GL renderer of the offscreen driver (llvmpipe), which the
// app's own headless runs use.
void BM_Screenshot(benchmark::State& state) {
    const auto backend = state.range(0) ? Backend::Gpu : Backend::Software;
    Scene scene(backend);
    if (scene.app.app.app().graphics().backend() != backend) {
        state.SkipWithError("no GL renderer on the offscreen driver");
        return;
    }
    for (auto _ : state) {
        halvane::runtime::Bitmap picture = scene.app.app.app().screenshot();
        benchmark::DoNotOptimize(picture.width());
    }
}
BENCHMARK(BM_Screenshot)->ArgName("offscreenGL")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

namespace {

// The event thread's work from the app's construction to the end of its first frame (the title,
// the background, the glow and the film built for the first picture), at both phone sizes.
void BM_FirstFrame(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    for (auto _ : state) {
        RefreshApp app{RefreshApp::smallService(), width, height};
        const auto start = Clock::now();
        app.start();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_FirstFrame)->Args({540, 960})->Args({1080, 1920})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
