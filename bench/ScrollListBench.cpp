/*
 * Times single frames of nested scroll lists: a vertical list of rows, each holding a horizontal
 * list of cells, driven by simulated finger flicks. The screen builds both levels through renderer
 * factories that pass one shared census down, and constructors and destructors keep its live
 * counts. Whenever the list under test is at rest, the benchmark starts a new flick with the timer
 * paused, then advances the stage by a fixed 1/60 s and validates it.
 */
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/list/HorizontalLayout.h"
#include "runtime/list/IListItemRenderer.h"
#include "runtime/list/ListCollection.h"
#include "runtime/list/ScrollList.h"

#include "support/StageHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

using namespace halvane::runtime;

namespace {

// The main screen at 1080 × 1920: rows 300 high with a gap of 20, each a strip list of 20
// square cells 260 wide with a gap of 10.
constexpr double STAGE_WIDTH = 1080, STAGE_HEIGHT = 1920;
constexpr double ROW_HEIGHT = 300, ROW_GAP = 20;
constexpr double CELL = 260, CELL_GAP = 10;
constexpr int ROWS = 200, CELLS = 20;

// The first pair counts live objects, the second their peaks. A peak can only be set when a count
// grows, so constructors call note() and destructors just decrement.
struct Census {
    int rows = 0, cells = 0;
    int maxRows = 0, maxCells = 0;
    void note() {
        maxRows = std::max(maxRows, rows);
        maxCells = std::max(maxCells, cells);
    }
};

// Holds the census by reference and writes to it on destruction, so the census must outlive the
// last cell.
struct Cell : DisplayObjectContainer, IListItemRenderer {
    explicit Cell(Census& census) : census_(census) {
        ++census_.cells;
        census_.note();
        addChild(std::make_shared<Quad>(CELL, CELL, 0x808080));
    }
    ~Cell() override { --census_.cells; }
    void setData(const ListItem& item) override {
        IListItemRenderer::setData(item);
        // What a photo cell does when it gets a photo: recolour its picture.
        if (auto* quad = dynamic_cast<Quad*>(getChildAt(0))) quad->setColor(item.empty() ? 0 : 0x336699);
    }
    double layoutWidth() const override { return CELL; }
    double layoutHeight() const override { return CELL; }
    Census& census_;
};

struct StripRow : DisplayObjectContainer, IListItemRenderer {
    explicit StripRow(Census& census) : census_(census) {
        ++census_.rows;
        census_.note();
        addChild(std::make_shared<Quad>(STAGE_WIDTH, ROW_HEIGHT, 0x202020));
        strip = addChild(std::make_shared<ScrollList>());
        strip->setSize(STAGE_WIDTH, CELL);
        // (300 - 260) / 2 = 20 pixels, which centres the strip vertically in its row.
        strip->setY((ROW_HEIGHT - CELL) / 2);
        strip->setClipContent(false);
        strip->setSnapScrollPositionsToPixels(true);
        auto layout = std::make_shared<HorizontalLayout>();
        layout->setGap(CELL_GAP);
        strip->setLayout(layout);
        strip->setItemRendererFactory([&census] { return std::make_shared<Cell>(census); });
        strip->setDataProvider(cells);
    }
    ~StripRow() override { --census_.rows; }
    void setData(const ListItem& item) override {
        IListItemRenderer::setData(item);
        std::vector<ListItem> photos;
        if (!item.empty()) {
            for (int i = 0; i < CELLS; ++i) photos.push_back(ListItem(std::make_shared<int>(i)));
        }
        // The strip keeps the same collection for the row's whole life and only the contents
        // change. An empty row item leaves it without photos.
        cells->setItems(std::move(photos));
        // Without this, a row given another item would show the new photos at the scroll offset
        // left by the old one.
        strip->setHorizontalScrollPosition(0);
    }
    double layoutWidth() const override { return STAGE_WIDTH; }
    double layoutHeight() const override { return ROW_HEIGHT; }

    Census& census_;
    // Member initialisers run before the constructor body, so the collection already exists when
    // the body hands it to the strip.
    std::shared_ptr<ListCollection> cells = std::make_shared<ListCollection>();
    std::shared_ptr<ScrollList> strip;
};

struct MainScreen {
    // Declared first so that it is destroyed last, since rows and cells still count themselves
    // down while the stage and list are released. The list and the input driver in turn need the
    // stage, so they come after it.
    Census census;
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(STAGE_WIDTH, STAGE_HEIGHT);
    std::shared_ptr<ScrollList> list = stage->addChild(std::make_shared<ScrollList>());
    halvane::test::InputDriver input{*stage};
    double direction = -1;

    MainScreen() {
        list->setSize(STAGE_WIDTH, STAGE_HEIGHT);
        list->setClipContent(false);
        list->setSnapScrollPositionsToPixels(true);
        list->layout().setGap(ROW_GAP);
        list->setItemRendererFactory([this] { return std::make_shared<StripRow>(census); });
        auto rows = std::make_shared<ListCollection>();
        for (int i = 0; i < ROWS; ++i) rows->addItem(ListItem(std::make_shared<std::string>("user " + std::to_string(i))));
        list->setDataProvider(rows);
        // The first rows are built and placed here, which keeps that work out of the measured
        // frames.
        stage->validate();
    }

    // A quick upward (or downward) flick of the finger: about 6000 pixels a second.
    void fling() {
        // An upward flick runs from 1700 to 1300 and a downward one from 200 to 600, so the finger
        // stays on the stage either way.
        const double startY = direction < 0 ? 1700 : 200;
        input.press(540, startY);
        for (int i = 1; i <= 4; ++i) input.moveTo(540, startY + direction * 100 * i);
        input.release(540, startY + direction * 400);
        // The position is read right after the release, before the glide, so a turn applies to the
        // next flick. If there were nothing to scroll, both tests would hold and the second would
        // decide.
        if (list->verticalScrollPosition() >= list->maxVerticalScrollPosition() - 1) direction = 1;
        if (list->verticalScrollPosition() <= 1) direction = -1;
    }
    void frame() {
        // The step is simulated time, so the length of a glide in frames does not depend on how
        // fast the machine runs.
        stage->advanceEnterFrame(1.0 / 60);
        stage->validate();
    }
};

// One frame of the main list while it glides after flicks: enter-frame (the throw), then the
// validation (binding, recycling and placing rows and their cells).
void BM_FlungMainListFrame(benchmark::State& state) {
    MainScreen screen;
    double worst = 0, moving = 0;
    long frames = 0, movingFrames = 0;
    for (auto _ : state) {
        if (!screen.list->isScrolling()) {
            state.PauseTiming();
            screen.fling();
            state.ResumeTiming();
        }
        const double before = screen.list->verticalScrollPosition();
        // The benchmark's own timer yields an average over the iterations. The worst frame and the
        // mean of the moving ones need a separate time for each frame.
        const auto start = std::chrono::steady_clock::now();
        screen.frame();
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        worst = std::max(worst, spent.count());
        ++frames;
        if (screen.list->verticalScrollPosition() != before) {
            moving += spent.count();
            ++movingFrames;
        }
    }
    // 1920 / (300 + 20) is exactly 6, a yardstick for the peak number of row renderers reported
    // below.
    const int rowsInView = static_cast<int>(std::ceil(STAGE_HEIGHT / (ROW_HEIGHT + ROW_GAP)));
    state.counters["worstFrameUs"] = worst;
    // Frames in which the list moved (the glide's tail rests on whole pixels and costs nothing).
    state.counters["movingFrameUs"] = movingFrames ? moving / movingFrames : 0;
    state.counters["rowsInView"] = rowsInView;
    // These two are peaks over the whole run, set-up included, not the numbers alive at this
    // moment.
    state.counters["rowRenderersAlive"] = screen.census.maxRows;
    state.counters["cellRenderersAlive"] = screen.census.maxCells;
    // The final position, not the distance travelled, as flicks change direction at the ends.
    state.counters["scrolledPx"] = screen.list->verticalScrollPosition();
    benchmark::DoNotOptimize(frames);
}
BENCHMARK(BM_FlungMainListFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// One frame while a single strip glides sideways under a resting main list.
void BM_FlungStripFrame(benchmark::State& state) {
    MainScreen screen;
    double direction = -1;
    for (auto _ : state) {
        // The main list rests at its top, so row 1 spans y 320 to 620 and its strip 340 to 600.
        // The finger at y 480 therefore lands on the strip.
        auto* row = dynamic_cast<StripRow*>(screen.list->itemRendererAt(1));
        if (!row->strip->isScrolling()) {
            state.PauseTiming();
            // Leftward flicks run from x 1000 to 600, rightward ones from 80 to 480.
            const double startX = direction < 0 ? 1000 : 80;
            screen.input.press(startX, 480);
            for (int i = 1; i <= 4; ++i) screen.input.moveTo(startX + direction * 100 * i, 480);
            screen.input.release(startX + direction * 400, 480);
            // As in the main list's flick, the new direction takes effect the next time the strip
            // comes to rest.
            if (row->strip->horizontalScrollPosition() >= row->strip->maxHorizontalScrollPosition() - 1) direction = 1;
            if (row->strip->horizontalScrollPosition() <= 1) direction = -1;
            state.ResumeTiming();
        }
        screen.frame();
    }
    state.counters["cellRenderersAlive"] = screen.census.maxCells;
}
BENCHMARK(BM_FlungStripFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
