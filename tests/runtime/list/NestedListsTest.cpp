/*
 * Puts horizontal lists inside the rows of a vertical one and checks which list a drag or a wheel
 * turn moves, and which cell a tap reaches. NestedScene builds a stage and an outer list of 30
 * rows; the list's factory makes StripRows, and each of those fills its own strip with ten
 * RowRenderer cells. Tests play input, step frames until movement has ended, and then read scroll
 * positions, scroll start events and the taps the cells logged.
 */
#include "ListScene.h"

#include "runtime/list/WheelScrolling.h"

#include <gtest/gtest.h>

using namespace halvane::runtime;
using namespace halvane::test;

namespace {

// A row of the outer list: a horizontal list, 300 × 100, of ten cells 100 wide named
// "<row>/<cell>".
class StripRow : public DisplayObjectContainer, public IListItemRenderer {
public:
    StripRow() {
        strip = addChild(std::make_shared<ScrollList>());
        strip->setSize(300, 100);
        strip->setLayout(std::make_shared<HorizontalLayout>());
        strip->setItemRendererFactory([this] {
            auto cell = std::make_shared<RowRenderer>(false, 100);
            cells.push_back(cell);
            return cell;
        });
    }

    // Each binding gives the strip a new collection. An item without a Row leaves that collection
    // empty, so a row that is no longer bound holds no active cells.
    void setData(const ListItem& item) override {
        IListItemRenderer::setData(item);
        auto cellsOfRow = std::make_shared<ListCollection>();
        if (auto row = item.get<Row>()) {
            for (int i = 0; i < 10; ++i) cellsOfRow->addItem(rowItem(100, row->name + "/" + std::to_string(i)));
        }
        strip->setDataProvider(cellsOfRow);
        // A reused row would otherwise show its new cells at the offset where the previous row was
        // left.
        strip->setHorizontalScrollPosition(0);
    }

    std::shared_ptr<ScrollList> strip;
    // Keeps each cell made for this strip, in use or not, so its size shows how far cells are
    // reused.
    std::vector<std::shared_ptr<RowRenderer>> cells;
};

// Rows 100 high in a 300 × 400 view; row 1 spans y 100–200.
struct NestedScene {
    std::shared_ptr<Stage> stage = makeStage(300, 400);
    std::shared_ptr<ScrollList> list = stage->addChild(std::make_shared<ScrollList>());
    std::shared_ptr<ListCollection> rows = std::make_shared<ListCollection>();
    std::vector<std::shared_ptr<StripRow>> made;
    // Must follow stage in declaration order, as it is built from *stage.
    InputDriver input{*stage};

    NestedScene() {
        list->setSize(300, 400);
        list->setItemRendererFactory([this] {
            auto row = std::make_shared<StripRow>();
            made.push_back(row);
            return row;
        });
        for (int i = 0; i < 30; ++i) rows->addItem(rowItem(100, "row " + std::to_string(i)));
        list->setDataProvider(rows);
        // Creates the renderers for the first view, so row() can be called as soon as the scene
        // exists.
        stage->validate();
    }

    // Only a row that is currently bound can be asked for, because the renderer is dereferenced
    // directly.
    StripRow& row(int index) { return dynamic_cast<StripRow&>(*list->itemRendererAt(index)); }
    // One press, moves by (dx, dy) split into steps, and a release; frames pass after it.
    void drag(Point from, double dx, double dy, int steps = 8) {
        input.press(from.x, from.y);
        // A dx of -150 in 8 steps moves 18.75 at a time. The last step lands on the release point,
        // so the release adds no movement of its own.
        for (int i = 1; i <= steps; ++i) input.moveTo(from.x + dx * i / steps, from.y + dy * i / steps);
        input.release(from.x + dx, from.y + dy);
        // Five seconds of frames let the scrolling come to rest before the caller looks at it.
        for (int i = 0; i < 300; ++i) {
            stage->advanceEnterFrame(1.0 / 60);
            stage->validate();
        }
    }
    // Taps come out in the order in which rows and cells were created, not the order in which they
    // were made by the finger.
    Texts allTaps() {
        Texts taps;
        for (auto& r : made) {
            for (auto& cell : r->cells) taps.insert(taps.end(), cell->taps.begin(), cell->taps.end());
        }
        return taps;
    }
};

}  // namespace

TEST(NestedListsTest, TheFirstMovementDecidesWhichListScrolls) {
    struct Case {
        const char* name;
        double dx, dy;
        int steps;
        bool strip;
    };
    const Case cases[] = {
        {"sideways", -150, 0, 8, true},
        {"down the list", 0, -150, 8, false},
        // Later movement across the decided axis moves nothing else.
        {"sideways, then down", -150, -150, 30, true},
        // Both pass the threshold in one movement: the larger wins, though the strip hears first.
        {"one diagonal step, mostly down", -20, -40, 1, false},
        {"one diagonal step, mostly sideways", -40, -20, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NestedScene scene;
        // The reference stays valid even if this row scrolls out of view, because scene.made
        // shares ownership of it.
        StripRow& row = scene.row(1);
        bool stripScrolled = false, listScrolled = false;
        auto onStrip = row.strip->addEventListener(ScrollList::SCROLL_START, [&] { stripScrolled = true; });
        auto onList = scene.list->addEventListener(ScrollList::SCROLL_START, [&] { listScrolled = true; });
        // This path has a corner, which drag() cannot draw: ten moves of 15 take the touch from
        // (200, 150) to (50, 150), and ten more to (50, 0). The dx, dy and steps of its table
        // entry are not used.
        if (std::string(c.name) == "sideways, then down") {
            scene.input.press(200, 150);
            for (int i = 1; i <= 10; ++i) scene.input.moveTo(200 - 15 * i, 150);
            for (int i = 1; i <= 10; ++i) scene.input.moveTo(50, 150 - 15 * i);
            scene.input.release(50, 0);
        } else {
            scene.drag({200, 150}, c.dx, c.dy, c.steps);
        }
        EXPECT_EQ(stripScrolled, c.strip);
        EXPECT_EQ(listScrolled, !c.strip);
        EXPECT_EQ(scene.list->verticalScrollPosition() > 0, !c.strip);
        // A touch that scrolled either list must not count as a tap on a cell too.
        EXPECT_TRUE(scene.allTaps().empty());
        EXPECT_FALSE(scene.list->isScrolling());
        EXPECT_FALSE(row.strip->isScrolling());
    }
}

TEST(NestedListsTest, ATapReachesTheCellUnderTheFinger) {
    NestedScene scene;
    scene.input.tap(150, 150);  // row 1, cell 1
    // y 250 lies in row 2 and x 250 in cell 2. The wobble of 5 on each axis ends in the same cell,
    // so the tap is logged there.
    scene.input.press(250, 250);
    scene.input.moveTo(255, 245);  // a little wobble stays a tap
    scene.input.release(255, 245);
    EXPECT_EQ(scene.allTaps(), (Texts{"row 1/1", "row 2/2"}));
}

TEST(NestedListsTest, TheWheelGoesToTheListAlongItsAxis) {
    NestedScene scene;
    // The same point gives different lists: a vertical delta finds the outer list and a horizontal
    // one the strip. Starting from the stage itself, no list is found.
    EXPECT_EQ(findWheelScrollList(scene.stage->hitTest({150, 150}), 0, -1), scene.list.get());
    EXPECT_EQ(findWheelScrollList(scene.stage->hitTest({150, 150}), 1, 0), scene.row(1).strip.get());
    EXPECT_EQ(findWheelScrollList(scene.stage.get(), 1, 0), nullptr);

    // The vertical delta is negative for scrolling down: -1 moves the outer list forward by one
    // wheel step, while a horizontal 2 moves the strip forward by two.
    EXPECT_TRUE(scrollByWheelAt(*scene.stage, 150, 150, 0, -1));
    EXPECT_TRUE(scrollByWheelAt(*scene.stage, 150, 150, 2, 0));
    // Positions are compared only after a second of frames, when both lists have reached their
    // targets.
    for (int i = 0; i < 60; ++i) scene.stage->advanceEnterFrame(1.0 / 60);
    EXPECT_EQ(scene.list->verticalScrollPosition(), scene.list->wheelStepSize());
    EXPECT_EQ(scene.row(1).strip->horizontalScrollPosition(), 2 * scene.row(1).strip->wheelStepSize());
    EXPECT_FALSE(scrollByWheelAt(*scene.stage, 150, 150, 0, 0));
}

TEST(NestedListsTest, OnlyTheRowsInViewHoldStripsAndCells) {
    NestedScene scene;
    // At the top, a view 400 high holds exactly four rows of 100.
    EXPECT_EQ(scene.made.size(), 4u);
    scene.drag({150, 350}, 0, -300, 6);
    // The scroll takes 1 s and the 90 frames below cover 1.5 s. Position 2000 is the start of row
    // 20, well before the end of the 3000 high content.
    scene.list->scrollToPosition(0, 2000, 1);
    for (int i = 0; i < 90; ++i) {
        scene.stage->advanceEnterFrame(1.0 / 60);
        scene.stage->validate();
    }
    EXPECT_EQ(scene.list->verticalScrollPosition(), 2000);
    // A view that stops between row edges overlaps five rows, so one more than the first four may
    // be made; beyond that, rows have to be reused.
    EXPECT_LE(scene.made.size(), 5u);
    for (auto& row : scene.made) {
        const bool bound = row->index() >= 0;
        // A strip 300 wide at position 0 shows three cells of 100. The spare row has an index
        // below 0 and must have let go of its cells.
        EXPECT_EQ(row->strip->activeItemRenderers().size(), bound ? 3u : 0u);
        EXPECT_LE(row->cells.size(), 4u);
    }
}
