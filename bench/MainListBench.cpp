// The main list of strips at 1080 × 1920 with 200 users of 20 photos each, thumbnails served by a
// loopback image host (every photo its own image, so the small pool keeps recycling):
// - event-thread time of a frame while the list is flung up and down (touches, throw, binding,
//   layout, image uploads, tree walk), with the frame drawn to the sink that counts geometry, and
//   with the frame rasterised by the software backend;
// - resident memory while the strips scroll past 2,000 photos, and the renderers alive.
#include "app/Constants.h"
#include "controls/ScrollingManager.h"
#include "graphics/ImageFixtures.h"
#include "graphics/ImageRepository.h"
#include "lists/MainWindowUsersListTitleItemView.h"
#include "lists/PhotoStreamsList.h"
#include "lists/PhotoStreamsListItemRenderer.h"
#include "model/Photo.h"
#include "model/User.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/render/CountingRenderSupport.h"
#include "runtime/render/Renderer.h"
#include "runtime/window/GraphicsContext.h"
#include "support/RunUntil.h"
#include "support/StageHarness.h"
#include "support/ViewServices.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <set>

using namespace halvane;

namespace {

constexpr int WIDTH = 1080, HEIGHT = 1920, USERS = 200, PHOTOS_EACH = 20;

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct MainListScene {
    runtime::GraphicsContext context{WIDTH, HEIGHT};
    runtime::TaskQueue tasks;
    runtime::HttpClient http{tasks};
    test::ImageHost host;
    std::shared_ptr<runtime::Stage> stage = test::makeStage(WIDTH, HEIGHT);
    test::ViewServices services{http, tasks, *stage, WIDTH, HEIGHT};
    runtime::EventDispatcher window;
    std::shared_ptr<PhotoStreamsList> list;
    std::vector<std::shared_ptr<User>> users;
    test::InputDriver input{*stage};
    double now = 0;
    bool down = true;
    int flings = 0;
    double travelled = 0;
    std::vector<double> frameMs;

    MainListScene() {
        auto background = stage->addChild(std::make_shared<runtime::Quad>(WIDTH, HEIGHT));
        background->setVertexColor(0, 0xFFFFFF);
        background->setVertexColor(3, 0x999999);
        list = stage->addChild(std::make_shared<PhotoStreamsList>());
        MainWindowUsersListTitleItemView::Host titleHost;
        titleHost.window = &window;
        titleHost.isLoading = [] { return false; };
        titleHost.isLoggedIn = [] { return true; };
        list->init([titleHost] { return std::make_shared<MainWindowUsersListTitleItemView>(titleHost); });

        for (int u = 0; u < USERS; ++u) {
            auto user = std::make_shared<User>();
            user->loadUserBasicData(std::to_string(1000 + u), "user_" + std::to_string(u), std::nullopt, std::nullopt,
                                    host.image(150, 150, 100000 + u, 0x886644), std::nullopt);
            for (int p = 0; p < PHOTOS_EACH; ++p) {
                auto photo = std::make_shared<Photo>();
                const int n = u * PHOTOS_EACH + p;
                photo->id = std::to_string(900000 - n) + "_" + user->id;
                photo->createdTime = 1.4e12 - n * 60000.0;
                photo->isVideo = p % 7 == 3;
                photo->thumbnail = PhotoImage{host.image(150, 150, n, 0x3366CC + n * 77), 150, 150};
                photo->loadedChangingData = true;
                user->addPhoto(photo);
            }
            user->loadedPhotos = user->wasLoaded = user->noMorePhotos = true;
            users.push_back(user);
        }
        list->loadUsers({users.begin(), users.end()});
        stage->validate();
    }
    ~MainListScene() {
        stage->removeChildren(0, -1, true);
    }

    // One frame of the event thread: posted tasks (decoded images), input, enter-frame, layout.
    void frame() {
        const double before = list->verticalScrollPosition();
        tasks.drain();
        if (!list->isScrolling()) fling();
        now += 1.0 / 60;
        stage->advanceEnterFrame(1.0 / 60);
        stage->validate();
        travelled += std::abs(list->verticalScrollPosition() - before);
    }
    // A quick swipe of five frames, down the list or back up at its ends.
    void fling() {
        if (list->verticalScrollPosition() >= list->maxVerticalScrollPosition() - 1) down = false;
        if (list->verticalScrollPosition() <= 0) down = true;
        const double from = down ? HEIGHT * 0.8 : HEIGHT * 0.2, to = down ? HEIGHT * 0.35 : HEIGHT * 0.65;
        input.drag({WIDTH / 2.0, from}, {WIDTH / 2.0, to}, 5);
        ++flings;
    }
    int renderersAlive() const {
        int count = list->pooledItemRendererCount() + int(list->activeItemRenderers().size());
        for (auto* row : list->activeItemRenderers()) {
            const auto& strip = row->photoStreamItemView()->negative()->photosList();
            count += strip->pooledItemRendererCount() + int(strip->activeItemRenderers().size());
        }
        return count;
    }
};

void reportFrames(benchmark::State& state, MainListScene& scene) {
    auto& ms = scene.frameMs;
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50ms"] = ms[ms.size() / 2];
    state.counters["p99ms"] = ms[ms.size() * 99 / 100];
    state.counters["maxms"] = ms.back();
    state.counters["flings"] = scene.flings;
    state.counters["pxPerFrame"] = scene.travelled / double(ms.size());
}

// Times one frame of work on the event thread.
template <class F>
void timed(MainListScene& scene, F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    scene.frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

void reportShape(benchmark::State& state, MainListScene& scene) {
    state.counters["stripRenderers"] = double(scene.list->activeItemRenderers().size() + scene.list->pooledItemRendererCount());
    state.counters["allRenderers"] = scene.renderersAlive();
}

void BM_FlingFrameOnCountingSink(benchmark::State& state) {
    MainListScene scene;
    runtime::CountingRenderSupport sink;
    for (int i = 0; i < 120; ++i) scene.frame();  // warm: pools filled, renderers made
    scene.travelled = 0;
    scene.flings = 0;
    for (auto _ : state) {
        timed(scene, [&] {
            scene.frame();
            sink.beginFrame();
            scene.stage->render(sink);
            sink.endFrame();
        });
    }
    reportFrames(state, scene);
    state.counters["quads"] = double(sink.stats().quads);
    state.counters["batches"] = double(sink.stats().batches);
    reportShape(state, scene);
}
BENCHMARK(BM_FlingFrameOnCountingSink)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_FlingFrameOnSoftwareRenderer(benchmark::State& state) {
    MainListScene scene;
    runtime::Renderer renderer(scene.context);
    renderer.setStageDrawer([&](runtime::RenderSupport& support) { scene.stage->render(support); });
    for (int i = 0; i < 60; ++i) scene.frame();
    // Each frame here costs a rasterisation, so the timed frames are few: they start with a swipe of
    // their own rather than in the middle of the warm-up's throw.
    for (int i = 0; i < 600 && scene.list->isScrolling(); ++i) scene.frame();
    scene.travelled = 0;
    scene.flings = 0;
    for (auto _ : state) {
        // The event thread's share (the frame's work and the walk), then the rasterisation.
        timed(scene, [&] { scene.frame(); });
        renderer.renderFrame();
    }
    reportFrames(state, scene);
    state.counters["quads"] = double(renderer.lastFrameStats().quads);
    reportShape(state, scene);
}
BENCHMARK(BM_FlingFrameOnSoftwareRenderer)->Unit(benchmark::kMillisecond)->MinTime(3);

// Down the whole list a strip at a time, every strip in view swiped to its end on the way, until
// 2,000 photos have been in view; resident memory at each 500.
void BM_ResidentMemoryScrollingPast2000Photos(benchmark::State& state) {
    for (auto _ : state) {
        MainListScene scene;
        std::set<const void*> seen;
        int nextMark = 500;
        double position = 0;
        while (nextMark <= 2000 && position <= scene.list->maxVerticalScrollPosition()) {
            scene.list->setVerticalScrollPosition(position);
            for (int step = 0; step < 24; ++step) {
                for (auto* row : scene.list->activeItemRenderers()) {
                    const auto& strip = row->photoStreamItemView()->negative()->photosList();
                    strip->setHorizontalScrollPosition(std::min(strip->maxHorizontalScrollPosition(),
                                                                strip->horizontalScrollPosition() + WIDTH / 8.0));
                    for (auto* cell : strip->activeItemRenderers()) {
                        if (auto photo = cell->data().get<Photo>()) seen.insert(photo.get());
                    }
                }
                test::runUntil(scene.tasks, [] { return true; }, 0);
                scene.tasks.drain();
                scene.stage->advanceEnterFrame(1.0 / 60);
                scene.stage->validate();
            }
            // Let the downloads of this screenful arrive, as a user pausing would.
            test::runUntil(scene.tasks, [] {
                const auto& r = ImageRepository::instance();
                return r.loaders().empty() && r.decodingCount() == 0;
            }, 10);
            scene.tasks.drain();
            scene.stage->validate();
            while (nextMark <= 2000 && int(seen.size()) >= nextMark) {
                state.counters["rssMB_" + std::to_string(nextMark)] = residentMegabytes();
                nextMark += 500;
            }
            position += Constants::STRIP_HEIGHT + Constants::DISTANCE_BETWEEN_STRIPS;
        }
        state.counters["photosSeen"] = double(seen.size());
        reportShape(state, scene);
        int inUse = 0;
        for (const auto& item : ImageRepository::instance().smallBitmaps()) inUse += item->bitmapTexture->isInUse();
        state.counters["smallSlots"] = double(ImageRepository::instance().smallBitmaps().size());
        state.counters["slotsInUse"] = inUse;
    }
}
BENCHMARK(BM_ResidentMemoryScrollingPast2000Photos)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
