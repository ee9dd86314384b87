// How the main list and its strips answer a finger, played as tours on the whole app against the
// stand-in at phone sizes: a flick throws by the finger's speed at the release, a finger that
// rests before lifting throws nothing, and the content follows the finger less the threshold.
#include "support/RefreshApp.h"

#include "app/Constants.h"
#include "cli/ScriptPlayer.h"
#include "lists/Negative.h"
#include "lists/PhotoStreamsList.h"
#include "lists/PhotoStreamsListItemRenderer.h"
#include "lists/PhotoStreamsListPhotoStreamItemView.h"
#include "lists/PhotosList.h"
#include "runtime/display/Stage.h"
#include "runtime/scroll/DragThreshold.h"
#include "shell/MainWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace halvane::test {
namespace {

class TouchFeelE2E : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        auto [width, height] = GetParam();
        w = width;
        h = height;
        app = std::make_unique<RefreshApp>(RefreshApp::smallService(), w, h);
        app->start();
        ASSERT_TRUE(app->untilRefreshEnded(0));
        list = std::dynamic_pointer_cast<PhotoStreamsList>(app->window().list());
        ASSERT_TRUE(list);
        settle();
    }

    void play(const std::string& tour) {
        auto script = cli::ScriptPlayer::parse(tour, "tour");
        script.start(app->app.app(), false);
        ASSERT_TRUE(app->framesUntil([&] { return script.finished(); }));
        settle();
    }
    void settle() {
        ASSERT_TRUE(app->framesUntil([&] { return !list->isScrolling() && !anyStripScrolling(); }));
        for (int i = 0; i < 3; ++i) app->app.nextFrame();
    }
    bool anyStripScrolling() const {
        for (auto* row : list->activeItemRenderers())
            if (auto* strip = stripOf(row); strip && strip->isScrolling()) return true;
        return false;
    }
    static PhotosList* stripOf(PhotoStreamsListItemRenderer* row) {
        const auto& view = row->photoStreamItemView();
        return view && view->visible() && view->negative() ? view->negative()->photosList().get() : nullptr;
    }
    // A finger that moves by `travel` over `seconds` (a report a frame), rests, then lifts.
    std::string restingDrag(double x, double y, double dx, double dy, double seconds) const {
        std::ostringstream tour;
        tour << "press " << x << " " << y << "\n";
        const int frames = std::max(1, int(std::lround(seconds * 60)));
        for (int i = 1; i <= frames; ++i) tour << "move " << x + dx * i / frames << " " << y + dy * i / frames << "\n";
        tour << "wait 0.3\nrelease " << x + dx << " " << y + dy << "\n";
        return tour.str();
    }

    int w = 0, h = 0;
    std::unique_ptr<RefreshApp> app;
    std::shared_ptr<PhotoStreamsList> list;
    const double threshold = runtime::DragThreshold().pixels();
};

TEST_P(TouchFeelE2E, TheMainListFollowsAndThrowsByTheFingersSpeed) {
    const double x = w / 2.0, travel = h / 4.0;
    // A quick flick of a quarter of the screen in 0.1 s flies well past the finger's travel.
    double before = list->verticalScrollPosition();
    std::ostringstream flick;
    flick << "drag " << x << " " << h * 0.75 << " " << x << " " << h * 0.5 << " 0.1\n";
    play(flick.str());
    EXPECT_GT(list->verticalScrollPosition() - before, 2 * travel);

    // Back towards the top: a drag that rests before lifting stops where the finger left it.
    list->setVerticalScrollPosition(0);
    settle();
    before = list->verticalScrollPosition();
    play(restingDrag(x, h * 0.75, 0, -travel, 0.3));
    EXPECT_NEAR(list->verticalScrollPosition() - before, travel - threshold, 1.0);

    // A short, slow drag just past the threshold moves the content with the finger, less it.
    before = list->verticalScrollPosition();
    play(restingDrag(x, h * 0.6, 0, -(threshold + 20), 0.5));
    EXPECT_NEAR(list->verticalScrollPosition() - before, 20, 1.0);
}

TEST_P(TouchFeelE2E, AStripFollowsAndThrowsSideways) {
    PhotoStreamsListItemRenderer* row = nullptr;
    for (auto* r : list->activeItemRenderers())
        if (stripOf(r) && (!row || r->index() < row->index())) row = r;
    ASSERT_TRUE(row);
    PhotosList* strip = stripOf(row);
    ASSERT_GT(strip->maxHorizontalScrollPosition(), w);
    // Across the strip's middle, below its turned top edge.
    const auto bounds = row->getBounds(&app->app.stage());
    const double y = bounds.y + bounds.height / 2, travel = w / 4.0;

    std::ostringstream flick;
    flick << "drag " << w * 0.8 << " " << y << " " << w * 0.8 - travel << " " << y << " 0.1\n";
    play(flick.str());
    EXPECT_GT(strip->horizontalScrollPosition(), 2 * travel);

    strip->setHorizontalScrollPosition(0);
    settle();
    play(restingDrag(w * 0.8, y, -travel, 0, 0.3));
    // Along the strip's turned axis the finger's travel is a little shorter.
    EXPECT_NEAR(strip->horizontalScrollPosition(), travel * std::cos(Constants::STRIP_ROTATION) - threshold, 2.0);
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, TouchFeelE2E, ::testing::Values(std::pair{540, 960}, std::pair{1080, 1920}),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

}  // namespace
}  // namespace halvane::test
