/*
 * Checks which rows get a renderer and what becomes of that renderer as the list scrolls, its
 * items change, or it is hidden. A test fills a ListScene, changes something, calls validate and
 * compares the bound indices and the notices. The scene's made vector keeps every renderer ever
 * created, so its size tells recycling from new construction, and released renderers can still be
 * looked at. Most changes take effect at validation, but removing an item or hiding the list
 * releases renderers at once.
 */
#include "ListScene.h"

#include "support/TreeQueries.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace halvane::runtime;
using namespace halvane::test;

// A 300 × 400 view of rows 50 high shows rows 0 to 7.

TEST(ScrollListTest, OnlyTheRowsInViewHaveRenderers) {
    ListScene scene;
    scene.fill(100, 50);
    EXPECT_EQ(scene.boundIndices(), (Indices{0, 1, 2, 3, 4, 5, 6, 7}));
    // Counts what is on the stage, while made counts what was ever built; the two part ways once
    // renderers are pooled.
    EXPECT_EQ(findAllOfType<RowRenderer>(*scene.stage).size(), 8u);
    EXPECT_EQ(scene.made.size(), 8u);
    for (int i : scene.boundIndices()) {
        EXPECT_EQ(scene.rendererAt(i).row()->name, "row " + std::to_string(i));
        EXPECT_EQ(scene.rendererAt(i).y(), i * 50);
        EXPECT_EQ(scene.rendererAt(i).owner(), scene.list.get());
    }
    EXPECT_EQ(scene.list->maxVerticalScrollPosition(), 100 * 50 - 400);
    EXPECT_EQ(scene.list->maxHorizontalScrollPosition(), 0);
}

TEST(ScrollListTest, ScrollingRecyclesTheRenderersThatLeaveTheView) {
    ListScene scene;
    scene.fill(100, 50);
    scene.takeNotices();
    // The view covers 25 to 425, which cuts row 0 at the top and row 8 at the bottom. Nine
    // renderers is the most that rows of 50 need in a view of 400.
    scene.list->setVerticalScrollPosition(25);  // rows 0 and 8 half in view
    scene.list->validate();
    EXPECT_EQ(scene.boundIndices(), (Indices{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(scene.takeNotices(), (Texts{"rendererAdd 8"}));

    scene.list->setVerticalScrollPosition(100);
    scene.list->validate();
    EXPECT_EQ(scene.boundIndices(), (Indices{2, 3, 4, 5, 6, 7, 8, 9}));
    // Rows leave before new ones are bound, so row 9 takes a renderer just released. Two left and
    // one came in, which leaves one in the pool.
    EXPECT_EQ(scene.takeNotices(), (Texts{"rendererRemove 1", "rendererRemove 0", "rendererAdd 9"}));
    EXPECT_EQ(scene.list->pooledItemRendererCount(), 1);

    scene.list->setVerticalScrollPosition(3000);
    scene.list->validate();
    EXPECT_EQ(scene.boundIndices(), (Indices{60, 61, 62, 63, 64, 65, 66, 67}));
    // A jump that shares no row with the old view still builds nothing: the nine from position 25
    // are enough.
    EXPECT_EQ(scene.made.size(), 9u);
    EXPECT_EQ(findAllOfType<RowRenderer>(*scene.stage).size(), 8u);
    // The renderer of row 60 lies where the row is in the content, which moved up by 3000.
    EXPECT_EQ(scene.rendererAt(60).getBounds(nullptr).y, 0);
}

TEST(ScrollListTest, AnInsertedItemShiftsTheRenderersBelowIt) {
    ListScene scene;
    scene.fill(20, 50);
    auto& third = scene.rendererAt(3);
    // Kept to prove that the renderer merely moves: its index goes from 3 to 4, but its item is
    // not set again.
    const int dataChanges = third.dataChanges;
    scene.takeNotices();

    scene.items->addItemAt(rowItem(50, "new"), 2);
    scene.list->validate();
    EXPECT_EQ(scene.rendererAt(2).row()->name, "new");
    EXPECT_EQ(&scene.rendererAt(4), &third);
    EXPECT_EQ(third.dataChanges, dataChanges);
    EXPECT_EQ(third.y(), 200);
    // Old row 7 (now 8) went out of view and its renderer came back for the new row.
    EXPECT_EQ(scene.takeNotices(), (Texts{"rendererRemove 8", "rendererAdd 2"}));
    EXPECT_EQ(scene.made.size(), 8u);
}

TEST(ScrollListTest, ARemovedItemReleasesItsRendererAtOnce) {
    ListScene scene;
    scene.fill(20, 50);
    auto& first = scene.rendererAt(0);
    auto& second = scene.rendererAt(1);
    scene.takeNotices();

    scene.items->removeItemAt(0);
    // Taken before validate: the release cannot wait, as the item is already gone from the
    // collection. The new index of the next row is set at once too, while its place and the free
    // row at the bottom wait for validate.
    EXPECT_EQ(scene.takeNotices(), (Texts{"rendererRemove 0"}));
    EXPECT_TRUE(first.data().empty());
    EXPECT_EQ(second.index(), 0);
    scene.list->validate();
    EXPECT_EQ(scene.takeNotices(), (Texts{"rendererAdd 7"}));
    // Nineteen items are left, and the one now at index 7 is the old row 8.
    EXPECT_EQ(scene.rendererAt(7).row()->name, "row 8");
    EXPECT_EQ(second.y(), 0);
}

TEST(ScrollListTest, AReplacedItemIsRenderedAgainByTheSameRenderer) {
    ListScene scene;
    scene.fill(20, 50);
    auto& fourth = scene.rendererAt(4);
    scene.takeNotices();
    scene.items->setItemAt(rowItem(50, "replacement"), 4);
    scene.list->validate();
    // The item at the index is another one, so the row is announced as removed and added, even
    // though the same renderer serves it.
    EXPECT_EQ(scene.takeNotices(), (Texts{"rendererRemove 4", "rendererAdd 4"}));
    EXPECT_EQ(&scene.rendererAt(4), &fourth);
    EXPECT_EQ(fourth.row()->name, "replacement");
}

TEST(ScrollListTest, AResetRebindsOnlyTheRowsWhoseItemChanged) {
    ListScene scene;
    scene.fill(20, 50);
    // Copies of the same items count as unchanged, which lets the reset keep seven of the eight
    // visible rows bound.
    std::vector<ListItem> same = scene.items->items();
    scene.takeNotices();
    same[5] = rowItem(50, "other");
    scene.items->setItems(same);
    scene.list->validate();
    EXPECT_EQ(scene.takeNotices(), (Texts{"rendererRemove 5", "rendererAdd 5"}));

    scene.items->removeAll();
    scene.list->validate();
    EXPECT_TRUE(scene.boundIndices().empty());
    // An empty collection sends the renderers to the pool for later use; having no collection at
    // all disposes them, as a later test shows.
    EXPECT_EQ(scene.list->pooledItemRendererCount(), 8);
    for (auto& renderer : scene.made) EXPECT_TRUE(renderer->data().empty());
}

TEST(ScrollListTest, VariableItemSizesAndGapInBothLayouts) {
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        ListScene scene(vertical, 200, 200);
        // Without this each row would take the size of the first, 40.
        scene.list->layout().setHasVariableItemDimensions(true);
        scene.list->layout().setGap(10);
        scene.list->layout().setPadding(5);
        for (double size : {40, 80, 20, 60, 30}) scene.items->addItem(rowItem(size));
        scene.list->validate();
        std::vector<double> starts;
        for (int i : scene.boundIndices()) {
            auto& renderer = scene.rendererAt(i);
            starts.push_back(vertical ? renderer.y() : renderer.x());
            EXPECT_EQ(vertical ? renderer.x() : renderer.y(), 5);
        }
        // Each start is the one before plus that row's size and the gap: 5, then 5 + 40 + 10 = 55,
        // 55 + 80 + 10 = 145 and 145 + 20 + 10 = 175.
        EXPECT_EQ(starts, (std::vector<double>{5, 55, 145, 175}));  // 4 starts at 245: out of view
        const double max = vertical ? scene.list->maxVerticalScrollPosition() : scene.list->maxHorizontalScrollPosition();
        // Row 4 has not been shown: it counts the first row's size until it is.
        EXPECT_EQ(max, 5 + 40 + 80 + 20 + 60 + 40 + 4 * 10 + 5 - 200);
        if (vertical) {
            scene.list->setVerticalScrollPosition(max);
        } else {
            scene.list->setHorizontalScrollPosition(max);
        }
        // Scrolling to 90 brings row 4 into view, where it is measured at 30 instead of the
        // assumed 40, so the range shrinks from 90 to 80.
        scene.list->validate();
        const double measuredMax =
            vertical ? scene.list->maxVerticalScrollPosition() : scene.list->maxHorizontalScrollPosition();
        EXPECT_EQ(measuredMax, 5 + 40 + 80 + 20 + 60 + 30 + 4 * 10 + 5 - 200);
    }
}

TEST(ScrollListTest, FixedItemSizesTakeTheFirstItemsSize) {
    ListScene scene(true, 300, 400);
    scene.items->setItems({rowItem(100), rowItem(40), rowItem(300), rowItem(10), rowItem(70)});
    scene.list->validate();
    EXPECT_EQ(scene.boundIndices(), (Indices{0, 1, 2, 3}));
    // By their own sizes row 3 would start at 100 + 40 + 300 = 440, out of view; at 100 each it
    // starts at 300.
    EXPECT_EQ(scene.rendererAt(3).y(), 300);
    EXPECT_EQ(scene.list->maxVerticalScrollPosition(), 100);
}

TEST(ScrollListTest, ALayoutMayReportOneMoreVisibleIndex) {
    struct OneMoreLayout : VerticalLayout {
        void getVisibleIndicesAtScrollPosition(double x, double y, double width, double height, int count,
                                               std::vector<int>& result) override {
            VerticalLayout::getVisibleIndicesAtScrollPosition(x, y, width, height, count, result);
            // The count is the limit: at the end of the list the last visible index is 19, and
            // adding 20 would ask for an item that does not exist.
            if (!result.empty() && result.back() + 1 < count) result.push_back(result.back() + 1);
        }
    };
    ListScene scene;
    scene.list->setLayout(std::make_shared<OneMoreLayout>());
    scene.fill(20, 50);
    EXPECT_EQ(scene.boundIndices(), (Indices{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(scene.rendererAt(8).y(), 400);
    // The furthest position is 20 * 50 - 400 = 600, so the view starts at row 12 and the layout
    // has no further row to add.
    scene.list->setVerticalScrollPosition(scene.list->maxVerticalScrollPosition());
    scene.list->validate();
    EXPECT_EQ(scene.boundIndices(), (Indices{12, 13, 14, 15, 16, 17, 18, 19}));
}

TEST(ScrollListTest, TheTypicalItemSizesRowsNotMeasuredYet) {
    ListScene scene;
    scene.list->layout().setHasVariableItemDimensions(true);
    // Set before the items, so the rows that have not been shown are counted by it from the start.
    scene.list->setTypicalItem(rowItem(100, "typical"));
    scene.fill(20, 50);
    // Rows 0–7 are measured at 50; the twelve others count 100 each until shown.
    EXPECT_EQ(scene.boundIndices(), (Indices{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(scene.list->maxVerticalScrollPosition(), 8 * 50 + 12 * 100 - 400);
    // The typical item was measured with a renderer of its own, never announced, that went on to
    // serve a row.
    EXPECT_EQ(scene.takeNotices().size(), 8u);
    EXPECT_EQ(scene.made.size(), 8u);
    for (auto& renderer : scene.made) EXPECT_FALSE(renderer->row() && renderer->row()->name == "typical");

    scene.list->setVerticalScrollPosition(scene.list->maxVerticalScrollPosition());
    // At 1200 row 16 is on top, as rows 8 to 15 count 100 each. The rows shown turn out to be 50
    // high, which shortens the content, pulls the position back and lets earlier rows in. It
    // settles at 800 with rows 12 to 19 measured, all within this one call.
    scene.list->validate();
    EXPECT_EQ(scene.boundIndices().back(), 19);
    // Rows 8–11 were passed over, never shown: they still count 100.
    EXPECT_EQ(scene.list->maxVerticalScrollPosition(), 16 * 50 + 4 * 100 - 400);
}

TEST(ScrollListTest, HidingReleasesEveryRendererAndShowingBindsThemAgain) {
    ListScene scene;
    scene.fill(20, 50);
    scene.list->setVerticalScrollPosition(100);
    scene.list->validate();
    scene.takeNotices();

    scene.list->setVisible(false);
    // Read without validate: hiding releases the renderers immediately.
    EXPECT_TRUE(scene.boundIndices().empty());
    EXPECT_EQ(scene.takeNotices().size(), 8u);
    for (auto& renderer : scene.made) EXPECT_TRUE(renderer->data().empty());
    scene.stage->validate();
    // Validating a hidden list must not bind rows again.
    scene.list->validate();
    EXPECT_TRUE(scene.boundIndices().empty());

    scene.list->setVisible(true);
    scene.stage->validate();
    EXPECT_EQ(scene.boundIndices(), (Indices{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(scene.list->verticalScrollPosition(), 100);
    // Showing binds the rows to the pooled renderers and builds no new ones.
    EXPECT_EQ(scene.made.size(), 8u);
}

TEST(ScrollListTest, OnHideRunsWhileTheRenderersAreStillBound) {
    struct SavingList : ScrollList {
        std::vector<std::string> shownWhenHidden;
        int shows = 0;
        void onHide() override {
            // Reads the item through each renderer, which works just while it is bound; released
            // first, the renderers would have no row to name. The view is 100 high, so two names
            // are expected.
            for (auto* renderer : activeItemRenderers()) shownWhenHidden.push_back(renderer->data().get<Row>()->name);
        }
        void onShow() override { ++shows; }
    };
    auto saving = std::make_shared<SavingList>();
    ListScene scene(true, 300, 100, saving);
    scene.fill(20, 50);
    saving->setVisible(false);
    EXPECT_EQ(saving->shownWhenHidden, (Texts{"row 0", "row 1"}));
    EXPECT_TRUE(scene.boundIndices().empty());
    saving->setVisible(true);
    saving->setVisible(true);
    EXPECT_EQ(saving->shows, 2);
}

TEST(ScrollListTest, WithoutACollectionOrFactoryTheRenderersAreDisposed) {
    ListScene scene;
    scene.fill(20, 50);
    scene.list->setDataProvider(nullptr);
    scene.list->validate();
    EXPECT_TRUE(scene.boundIndices().empty());
    EXPECT_EQ(scene.list->pooledItemRendererCount(), 0);
    for (auto& renderer : scene.made) {
        // The list has let go of them, but made still holds them, so their state can be checked.
        EXPECT_TRUE(renderer->isDisposed());
        EXPECT_TRUE(renderer->data().empty());
        EXPECT_EQ(renderer->owner(), nullptr);
    }

    ListScene other;
    other.fill(20, 50);
    // A copy, because made grows when the list builds its new renderers.
    const auto before = other.made;
    // Setting a factory drops the old renderers even when it is the very same one, so eight more
    // are built and made holds sixteen.
    other.list->setItemRendererFactory(other.list->itemRendererFactory());
    other.list->validate();
    EXPECT_EQ(other.made.size(), before.size() * 2);
    for (auto& renderer : before) EXPECT_TRUE(renderer->isDisposed());
}

TEST(ScrollListTest, SelectingARendererSelectsItsIndex) {
    ListScene scene;
    scene.fill(20, 50);
    int changes = 0;
    auto changed = scene.list->addEventListener(Event::CHANGE, [&] { ++changes; });
    scene.rendererAt(2).setSelected(true);
    EXPECT_EQ(scene.list->selectedIndex(), 2);
    scene.rendererAt(5).setSelected(true);
    EXPECT_EQ(scene.list->selectedIndex(), 5);
    EXPECT_FALSE(scene.rendererAt(2).isSelected());
    // Counted before the insertion below, which leaves open whether a selection that merely shifts
    // is announced.
    EXPECT_EQ(changes, 2);
    scene.items->addItemAt(rowItem(50), 0);
    // The selection stays with its item: one item inserted above moves it from index 5 to 6.
    EXPECT_EQ(scene.list->selectedIndex(), 6);

    scene.list->setIsSelectable(false);
    scene.rendererAt(1).setSelected(true);
    // The renderer was told to be selected, so the list must take that back, not just ignore it in
    // its own index.
    EXPECT_FALSE(scene.rendererAt(1).isSelected());
    EXPECT_EQ(scene.list->selectedIndex(), -1);
}

TEST(ScrollListTest, ContentOutsideTheViewIsClippedUnlessAsked) {
    ListScene scene(true, 300, 400);
    // The stage is taller than the list, which makes the point at 420 lie on the stage but below
    // the view.
    scene.stage->setStageSize(300, 600);
    scene.fill(20, 50);
    scene.list->layout().setPaddingTop(0);
    EXPECT_EQ(scene.list->clipRect(), (Rectangle{0, 0, 300, 400}));
    EXPECT_EQ(scene.stage->hitTest({10, 420}), scene.stage.get());
    EXPECT_EQ(scene.stage->hitTest({10, 20}), scene.rendererAt(0).getChildAt(0));

    // The row just below the view is drawn there and takes touches when content is not clipped.
    struct OneMoreLayout : VerticalLayout {
        void getVisibleIndicesAtScrollPosition(double x, double y, double w, double h, int count,
                                               std::vector<int>& result) override {
            // The layout is asked about a view 50 higher, so row 8 at 400 to 450 gets a renderer.
            VerticalLayout::getVisibleIndicesAtScrollPosition(x, y, w, h + 50, count, result);
        }
    };
    scene.list->setLayout(std::make_shared<OneMoreLayout>());
    scene.list->setClipContent(false);
    scene.list->validate();
    EXPECT_FALSE(scene.list->clipRect());
    EXPECT_EQ(scene.stage->hitTest({10, 420}), scene.rendererAt(8).getChildAt(0));
    // Drawing beyond the view does not enlarge the list: its bounds stay those of the view.
    EXPECT_EQ(scene.list->getBounds(nullptr), (Rectangle{0, 0, 300, 400}));
}

TEST(ScrollListTest, AFactoryThatMakesNoDisplayObjectIsRefused) {
    struct NotShown : IListItemRenderer {};
    ListScene scene;
    const auto working = scene.list->itemRendererFactory();
    scene.list->setItemRendererFactory([] { return std::make_shared<NotShown>(); });
    scene.items->addItem(rowItem(50));
    // The factory is accepted when set; the error comes once validate needs a renderer for the
    // item.
    EXPECT_THROW(scene.list->validate(), std::logic_error);
    scene.list->setItemRendererFactory(working);
    // The failed attempt must leave the list usable, so that a working factory can show the same
    // item.
    scene.list->validate();
    EXPECT_EQ(scene.boundIndices(), (Indices{0}));
}
