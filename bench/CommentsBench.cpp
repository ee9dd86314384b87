// The photo overlay and the comments screen at 1080 × 1920, images on a loopback host:
// - one overlay fill (a new photo's title, caption shrunk to fit, counts), for new captions and for
//   captions shown again (paging back), with the layouts it takes; beside it the one-unit-at-a-time
//   shrink the label did before, on the same captions;
// - event-thread time per frame while the comments slide up over one second (the fill of the list
//   on the first frame, then the slide), and while a writer's strip slides in over the dim; each
//   frame walked to the sink that counts geometry, rasterising left out.
#include "PhotoStreamView/CommentsView.h"
#include "PhotoStreamView/PhotoOverlay.h"
#include "PhotoStreamView/PhotoStreamScreen.h"
#include "app/Constants.h"
#include "graphics/FTELabel.h"
#include "graphics/ImageFixtures.h"
#include "graphics/TextFitter.h"
#include "model/Comment.h"
#include "model/Photo.h"
#include "model/User.h"
#include "model/UsersAndTagsCache.h"
#include "runtime/animation/Transitions.h"
#include "runtime/animation/Tween.h"
#include "runtime/display/Stage.h"
#include "runtime/render/CountingRenderSupport.h"
#include "runtime/text/TextLayout.h"
#include "support/RunUntil.h"
#include "support/StageHarness.h"
#include "support/ViewServices.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace halvane;

namespace {

constexpr int WIDTH = 1080, HEIGHT = 1920;
// The space above the negative on the photo-stream screen at this size.
constexpr int AVAILABLE_SPACE = 390;

class Screen : public PhotoStreamScreen {
public:
    int availableSpaceAroundNegative() const override { return AVAILABLE_SPACE; }
    void showCommentsView(const std::shared_ptr<Photo>&) override {}
    void hideCommentsView() override {}
    void scrollToUser() override {}
};

// Captions of 20 to 140 words, each one its own text, some long enough to shrink.
std::string caption(int n) {
    const char* const words[] = {"sunset", "over", "the", "harbour", "😀", "with", "@marta_k", "and", "friends",
                                 "#travel", "golden", "light", "🌅", "boats", "coming", "home", "after", "a",
                                 "long", "day🎉"};
    const int count = 20 + (n * 37) % 121;
    std::string text = "#" + std::to_string(n);
    for (int i = 0; i < count; ++i) text += std::string(i % 30 == 29 ? "\n" : " ") + words[(i + n) % 20];
    return text;
}

struct Scene {
    runtime::TaskQueue tasks;
    runtime::HttpClient http{tasks};
    test::ImageHost host;
    std::shared_ptr<runtime::Stage> stage = test::makeStage(WIDTH, HEIGHT);
    test::ViewServices services{http, tasks, *stage, WIDTH, HEIGHT};
    Screen screen;
    std::string pictureURL;

    Scene() {
        pictureURL = host.image(150, 150, 1, 0x884422);
        TextFitter::shared().clear();
    }
    ~Scene() {
        stage->removeChildren(0, -1, true);
    }
    std::shared_ptr<Photo> photo(int n) {
        auto made = std::make_shared<Photo>();
        made->id = std::to_string(500000 - n) + "_7";
        made->userID = "7";
        made->userUserName = "maya.dubois";
        made->userProfilePictureURL = pictureURL;
        made->caption = caption(n);
        made->usersAndTags.load(made->caption);
        made->createdTime = 1.4e12 - n * 3600000.0;
        made->likeCount = 10 + n;
        made->commentCount = n % 9;
        made->loadedChangingData = true;
        return made;
    }
};

void report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    state.counters["meanms"] = sum / double(ms.size());
    state.counters["p50ms"] = ms[ms.size() / 2];
    state.counters["p99ms"] = ms[ms.size() * 99 / 100];
    state.counters["maxms"] = ms.back();
}

template <class F>
double timedMs(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// range(0): 1 for captions never shown before, 0 for two captions shown in turn.
void BM_OverlayFill(benchmark::State& state) {
    Scene scene;
    const bool fresh = state.range(0) == 1;
    std::vector<std::shared_ptr<Photo>> photos;
    for (int n = 0; n < 300; ++n) photos.push_back(scene.photo(n));
    auto user = std::make_shared<User>();
    user->id = "7";
    auto overlay = scene.stage->addChild(std::make_shared<PhotoOverlay>(scene.screen));
    std::size_t next = 0;
    std::vector<double> ms;
    TextFitter::shared().resetCounters();
    std::uint64_t fills = 0;
    for (auto _ : state) {
        const auto& photo = fresh ? photos[next++ % photos.size()] : photos[next++ % 2];
        ms.push_back(timedMs([&] {
            overlay->loadPhoto(user, photo);
            overlay->validate();
        }));
        ++fills;
    }
    report(state, ms);
    state.counters["layoutsPerFill"] = double(TextFitter::shared().layoutsMade()) / double(fills);
    state.counters["captionSize"] = overlay->header()->getCaption()->renderedFontSize();
}
BENCHMARK(BM_OverlayFill)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The caption as the label laid it out before: one layout per size unit from the top down, then
// the drawing and the texture. Same column and height as the overlay's header.
void BM_CaptionShrinkOneByOne(benchmark::State& state) {
    Scene scene;
    const int margin = int(WIDTH * 0.01);
    const int height = AVAILABLE_SPACE - 2 * margin;
    const int gap = int(std::lround((WIDTH - 2 * margin) * 0.01));
    const int columnWidth = WIDTH - 2 * margin - height - gap;
    const int lineHeight = 31;  // the name-and-time line at this size
    const int maxHeight = height - lineHeight - gap;
    runtime::TextFormat format;
    int n = 0;
    std::uint64_t layouts = 0, captions = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        const std::string text = caption(n++ % 300);
        ms.push_back(timedMs([&] {
            for (int size = Constants::applyScreenSize(22);; --size) {
                format.size = size;
                runtime::TextLayout layout(text, format, columnWidth);
                ++layouts;
                std::vector<runtime::Point> origins;
                int total = 0;
                TextFitter::stackLines(layout, origins, total);
                if (total > maxHeight && size > 1) continue;
                runtime::Bitmap bitmap(int(layout.width()), std::max(1, total));
                layout.renderLines(bitmap, origins);
                benchmark::DoNotOptimize(runtime::Texture::fromBitmap(bitmap));
                break;
            }
        }));
        ++captions;
    }
    report(state, ms);
    state.counters["layoutsPerCaption"] = double(layouts) / double(captions);
}
BENCHMARK(BM_CaptionShrinkOneByOne)->Unit(benchmark::kMillisecond);

// The same captions through the fitter (the label's search), drawing and texture included.
void BM_CaptionFit(benchmark::State& state) {
    Scene scene;
    const int margin = int(WIDTH * 0.01);
    const int height = AVAILABLE_SPACE - 2 * margin;
    const int gap = int(std::lround((WIDTH - 2 * margin) * 0.01));
    const int columnWidth = WIDTH - 2 * margin - height - gap;
    const int maxHeight = height - 31 - gap;
    TextFitter fitter;
    runtime::TextFormat format;
    int n = 0;
    std::uint64_t captions = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        const std::string text = caption(n++ % 300);
        ms.push_back(timedMs([&] {
            auto fitted = fitter.fit(text, format, columnWidth, maxHeight, Constants::applyScreenSize(22));
            runtime::Bitmap bitmap(int(fitted->layout.width()), std::max(1, fitted->totalHeight));
            fitted->layout.renderLines(bitmap, fitted->origins);
            benchmark::DoNotOptimize(runtime::Texture::fromBitmap(bitmap));
        }));
        ++captions;
        if (n % 300 == 0) fitter.clear();
    }
    report(state, ms);
    state.counters["layoutsPerCaption"] = double(fitter.layoutsMade()) / double(captions);
}
BENCHMARK(BM_CaptionFit)->Unit(benchmark::kMillisecond);

std::vector<std::shared_ptr<Comment>> comments(const Scene& scene, int count, int first = 0) {
    std::vector<std::shared_ptr<Comment>> made;
    for (int i = 0; i < count; ++i) {
        auto comment = std::make_shared<Comment>();
        comment->id = "c" + std::to_string(i);
        comment->text = caption(first + i + 1000).substr(0, 40 + ((first + i) * 53) % 300);
        comment->senderUserName = "writer_" + std::to_string(i % 7);
        comment->senderID = std::to_string(2000 + i % 7);
        comment->senderProfilePictureURL = scene.pictureURL;
        comment->createdTime = 1.4e12 - i * 60000.0;
        comment->usersAndTags.load(comment->text);
        made.push_back(comment);
    }
    return made;
}

// One second of slide at 60 frames a second; the first frame fills the list as the screen does.
void BM_CommentsSlideFrame(benchmark::State& state) {
    Scene scene;
    auto view = scene.stage->addChild(std::make_shared<CommentsView>(scene.screen));
    view->setVisible(false);
    view->setY(HEIGHT);
    scene.stage->validate();
    auto photo = scene.photo(1);
    photo->comments = comments(scene, 40);
    runtime::CountingRenderSupport sink;
    std::vector<double> ms;
    std::shared_ptr<runtime::Tween> slide;
    int frame = 0;
    std::vector<double> fillMs;
    for (auto _ : state) {
        const bool fills = frame % 60 == 0;
        (fills ? fillMs : ms).push_back(timedMs([&] {
            if (frame % 60 == 0) {
                // Each slide opens another photo, whose comments were never laid out.
                photo->comments = comments(scene, 40, frame);
                view->showComments(photo);
                view->setVisible(true);
                view->setY(HEIGHT);
                runtime::DisplayObject* raw = view.get();
                slide = std::make_shared<runtime::Tween>(view, 1.0, runtime::Transitions::easeInOut);
                slide->animateFromTo([raw](double y) { raw->setY(y); }, HEIGHT, 0);
            }
            scene.tasks.drain();
            slide->advanceTime(1.0 / 60);
            scene.stage->advanceEnterFrame(1.0 / 60);
            scene.stage->validate();
            sink.beginFrame();
            scene.stage->render(sink);
            sink.endFrame();
            if (++frame % 60 == 0) {
                // Slid down again: hidden, below the screen.
                view->setVisible(false);
                view->setY(HEIGHT);
            }
        }));
        // The first slide warms the fonts' and glyphs' caches, as a running app has them.
        if (frame == 60) {
            ms.clear();
            fillMs.clear();
        }
    }
    report(state, ms);
    double fillSum = 0;
    for (double v : fillMs) fillSum += v;
    if (!fillMs.empty()) state.counters["fillFrameMeanMs"] = fillSum / double(fillMs.size());

}
BENCHMARK(BM_CommentsSlideFrame)->Unit(benchmark::kMillisecond)->Iterations(660);

// The writer's strip sliding in over the dim and out again, one second each.
void BM_WriterStripSlideFrame(benchmark::State& state) {
    Scene scene;
    auto view = scene.stage->addChild(std::make_shared<CommentsView>(scene.screen));
    auto photo = scene.photo(1);
    photo->comments = comments(scene, 40);
    // The writers' photos are at hand, as after their first opening.
    for (int w = 0; w < 7; ++w) {
        auto writer = UsersAndTagsCache::instance().getUserByBasicData(std::to_string(2000 + w), "writer_" + std::to_string(w),
                                                                       scene.pictureURL);
        for (int p = 0; p < 20; ++p) {
            auto shot = scene.photo(100 + w * 20 + p);
            shot->id = std::to_string(400000 - w * 20 - p) + "_" + writer->id;
            shot->thumbnail = PhotoImage{scene.host.image(150, 150, 3000 + w * 20 + p, 0x3366CC), 150, 150};
            writer->addPhoto(shot);
        }
        writer->loadedPhotos = writer->wasLoaded = writer->noMorePhotos = true;
    }
    view->showComments(photo);
    scene.stage->validate();
    runtime::CountingRenderSupport sink;
    std::vector<double> ms;
    int frame = 0;
    for (auto _ : state) {
        ms.push_back(timedMs([&] {
            if (frame % 120 == 0) view->onUserProfileImageClick(photo->comments[(frame / 120) % 40], {54, 600}, {140, 140});
            if (frame % 120 == 60) view->goBack();
            scene.tasks.drain();
            scene.stage->advanceEnterFrame(1.0 / 60);
            scene.stage->validate();
            sink.beginFrame();
            scene.stage->render(sink);
            sink.endFrame();
            ++frame;
        }));
    }
    report(state, ms);
}
BENCHMARK(BM_WriterStripSlideFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
