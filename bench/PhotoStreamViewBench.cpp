// The photo-stream screen at 1080 × 1920 with one account of 620 photos, each its own 612-pixel
// image on a loopback image host:
// - event-thread time of a frame while the large photo zooms into the grid and back (tweens,
//   the grid's binding, layout, tree walk to the sink that counts geometry);
// - the same while the large photos are flung a page at a time, the photo overlay refilling with
//   each page's caption, age and counts;
// - image memory while the large photos are paged through 600 photos, each new: the large pool's
//   slots, and resident memory once the 8 slots have filled and every 50 pages.
#include "PhotoStreamView/PhotoOverlay.h"
#include "PhotoStreamView/PhotoStreamView.h"
#include "controls/ScrollingManager.h"
#include "graphics/ImageFixtures.h"
#include "graphics/ImageRepository.h"
#include "model/Photo.h"
#include "model/User.h"
#include "runtime/animation/Juggler.h"
#include "runtime/animation/TimerScheduler.h"
#include "runtime/display/Stage.h"
#include "runtime/render/CountingRenderSupport.h"
#include "support/RunUntil.h"
#include "support/StageHarness.h"
#include "support/ViewServices.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

using namespace halvane;

namespace {

// PAGES stays below PHOTOS, so the memory run, which scrolls as far as page 600, always has photos
// left to show.
constexpr int WIDTH = 1080, HEIGHT = 1920, PHOTOS = 620, PAGES = 600;
constexpr double FRAME = 1.0 / 60;

// Takes the second field of statm, the resident pages, times the page size. If the file can't be
// read, the count stays 0 and so does the result.
double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Photo n takes entry n % 4, so neighbouring pages never share a caption and the text changes in
// length, script and line breaks from page to page. A change to the number of entries must be
// matched in that modulus.
const char* const CAPTIONS[] = {
    "Found this little street",
    "Can't believe this view. Mein Lieblingsplatz in der Stadt. The city from above @finn.quist #city",
    "Прекрасный вечер\n\n#coffee",
    "First snow of the year. Mein Lieblingsplatz in der Stadt. Sunday brunch with the best people "
    "@zara.jansen @olga_berg 👋 #sunday #brunch #friends",
};

// Members are built in declaration order and destroyed in reverse, and several hold references to
// earlier ones: the services need the client, the queue and the stage, and the view needs the
// juggler and the timers. Keep each below what it uses.
struct ScreenScene {
    runtime::TaskQueue tasks;
    runtime::HttpClient http{tasks};
    test::ImageHost host;
    std::shared_ptr<runtime::Stage> stage = test::makeStage(WIDTH, HEIGHT);
    test::ViewServices services{http, tasks, *stage, WIDTH, HEIGHT};
    runtime::Juggler juggler;
    runtime::TimerScheduler timers;
    std::shared_ptr<User> user = std::make_shared<User>();
    std::shared_ptr<PhotoStreamView> view;
    test::InputDriver input{*stage};
    // Simulated seconds, moved on by FRAME per frame however long the frame really took. The
    // timers are given this absolute time, the stage and the juggler only the step.
    double now = 0;
    std::vector<double> frameMs;

    ScreenScene() {
        user->loadUserBasicData("1000", "maya.dubois", std::nullopt, std::nullopt,
                                host.image(150, 150, 100000, 0x886644), std::string("Photos of the city"));
        // Ids and creation times both fall as n grows, so photo 0 is the newest.
        for (int n = 0; n < PHOTOS; ++n) {
            auto photo = std::make_shared<Photo>();
            photo->id = std::to_string(900000 - n) + "_1000";
            photo->userID = user->id;
            photo->userUserName = user->userName;
            photo->userProfilePictureURL = user->profilePictureURL;
            photo->createdTime = 1.4e12 - n * 3.6e6;
            photo->caption = CAPTIONS[n % 4];
            photo->likeCount = n * 7 % 300;
            photo->commentCount = n % 13;
            photo->thumbnail = PhotoImage{host.image(150, 150, n, 0x3366CC + n * 77), 150, 150};
            photo->standardResolution = PhotoImage{host.image(612, 612, n, 0xCC6633 + n * 131), 612, 612};
            photo->loadedChangingData = true;
            user->addPhoto(photo);
        }
        user->loadedPhotos = user->wasLoaded = user->noMorePhotos = true;
        user->loadedUserDetails = user->loadedRelationshipWithUser = true;
        user->outgoingRelationshipStatus = "follows";

        view = stage->addChild(std::make_shared<PhotoStreamView>(juggler, timers));
        view->setExplicitSize(WIDTH, HEIGHT);
        view->showUser(user, user->getPhotos()[0]);
        stage->validate();
    }
    // The body runs before any member is destroyed, so the views leave the stage while the
    // juggler, timers and services still exist.
    ~ScreenScene() {
        stage->removeChildren(0, -1, true);
    }

    // One frame of the event thread: posted tasks (decoded images), enter-frame, tweens, layout.
    void frame() {
        // Draining first lets images decoded since the last frame take part in this one.
        // Validation comes last so that whatever enter-frame, tweens and timers changed is laid
        // out before the caller renders.
        tasks.drain();
        now += FRAME;
        stage->advanceEnterFrame(FRAME);
        juggler.advanceTime(FRAME);
        timers.advanceTo(now);
        stage->validate();
    }
    // Lets the downloads of what is in view arrive, as a pause of the finger would.
    void settleImages() {
        // Both conditions are needed: a picture that has left the loaders may still be decoding.
        // The drain and validation afterwards bring the results into the layout.
        test::runUntil(tasks, [] {
            const auto& r = ImageRepository::instance();
            return r.loaders().empty() && r.decodingCount() == 0;
        }, 10);
        tasks.drain();
        stage->validate();
    }
    template <class F>
    void timed(F&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
};

// Sorts the samples in place, so their order in time is lost. The percentiles are plain indices:
// of 200 frames, p50 is sample 100 and p99 sample 198. Up to 100 frames, p99 is the same as the
// maximum.
void reportFrames(benchmark::State& state, ScreenScene& scene) {
    auto& ms = scene.frameMs;
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50ms"] = ms[ms.size() / 2];
    state.counters["p99ms"] = ms[ms.size() * 99 / 100];
    state.counters["maxms"] = ms.back();
}

void BM_ZoomFrame(benchmark::State& state) {
    ScreenScene scene;
    runtime::CountingRenderSupport sink;
    scene.view->photosList()->setHorizontalScrollPosition(5 * WIDTH);
    scene.settleImages();
    int zooms = 0;
    for (auto _ : state) {
        scene.timed([&] {
            // A new zoom starts as soon as the last has ended, so the samples hold no idle frames
            // between zooms. The cost of starting it counts towards that frame.
            if (!scene.view->inTransition()) {
                scene.view->switchLists(scene.user->getPhotos()[4]);
                ++zooms;
            }
            scene.frame();
            sink.beginFrame();
            scene.stage->render(sink);
            sink.endFrame();
        });
    }
    reportFrames(state, scene);
    state.counters["zooms"] = zooms;
    state.counters["quads"] = double(sink.stats().quads);
}
// The library may call the function several times with growing iteration counts until the minimum
// time is reached. Each call builds a fresh scene outside the timed loop.
BENCHMARK(BM_ZoomFrame)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_PageFlingFrameWithOverlayRefill(benchmark::State& state) {
    ScreenScene scene;
    runtime::CountingRenderSupport sink;
    scene.settleImages();
    const auto& list = *scene.view->photosList();
    bool forward = true;
    int fills = 0, lastPage = scene.view->visiblePageIndex();
    std::vector<double> fillFrameMs;
    for (auto _ : state) {
        scene.timed([&] {
            // Swipes only once the list is at rest. The whole drag falls into this frame's sample.
            if (!list.isScrolling()) {
                const int page = scene.view->visiblePageIndex();
                if (page >= PHOTOS - 1) forward = false;
                if (page <= 1) forward = true;
                // Forward drags the finger left, from x = 864 to x = 216, and backward does the
                // reverse.
                const double from = forward ? WIDTH * 0.8 : WIDTH * 0.2, to = forward ? WIDTH * 0.2 : WIDTH * 0.8;
                scene.input.drag({from, HEIGHT / 2.0}, {to, HEIGHT / 2.0}, 5);
            }
            scene.frame();
            sink.beginFrame();
            scene.stage->render(sink);
            sink.endFrame();
        });
        // Checked outside the timed work. The last sample is the frame just measured, and it is
        // copied because reportFrames later sorts the originals.
        if (scene.view->visiblePageIndex() != lastPage) {
            lastPage = scene.view->visiblePageIndex();
            ++fills;
            fillFrameMs.push_back(scene.frameMs.back());
        }
    }
    reportFrames(state, scene);
    state.counters["overlayFills"] = fills;
    // The frames in which the overlay refilled for a new page.
    if (!fillFrameMs.empty()) {
        std::sort(fillFrameMs.begin(), fillFrameMs.end());
        state.counters["fillP50ms"] = fillFrameMs[fillFrameMs.size() / 2];
        state.counters["fillP99ms"] = fillFrameMs[fillFrameMs.size() * 99 / 100];
    }
    state.counters["quads"] = double(sink.stats().quads);
}
BENCHMARK(BM_PageFlingFrameWithOverlayRefill)->Unit(benchmark::kMillisecond)->MinTime(3);

// Pages through the photos one page at a time, letting each page's image arrive.
void BM_ImageMemoryPagingThrough600NewPhotos(benchmark::State& state) {
    for (auto _ : state) {
        ScreenScene scene;
        scene.settleImages();
        auto& list = *scene.view->photosList();
        const auto& repository = ImageRepository::instance();
        double rssWhenFull = 0;
        for (int page = 1; page <= PAGES; ++page) {
            list.setHorizontalScrollPosition(page * WIDTH);
            // The frame binds the new page before the wait. Otherwise the loaders could still be
            // empty and the wait could end before the page's download began.
            scene.frame();
            scene.settleImages();
            // Zero also means not yet recorded, so only the first page at which the pool is full
            // sets these values.
            if (rssWhenFull == 0 && int(repository.largeBitmaps().size()) >= repository.maxNumberOfLargeBitmaps) {
                rssWhenFull = residentMegabytes();
                state.counters["pageWhenFull"] = page;
            }
            if (page % 50 == 0) state.counters["rssMB_" + std::to_string(page)] = residentMegabytes();
        }
        state.counters["rssMB_full"] = rssWhenFull;
        state.counters["largeSlots"] = double(repository.largeBitmaps().size());
        state.counters["largeDecoded"] = repository.loadedLargeBitmapsCount;
        int inUse = 0;
        for (const auto& item : repository.largeBitmaps()) inUse += item->bitmapTexture->isInUse();
        state.counters["largeInUse"] = inUse;
    }
}
// One iteration is the whole walk, with scene building and download waits in its time, so the
// counters are the result to read.
BENCHMARK(BM_ImageMemoryPagingThrough600NewPhotos)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
