/*
 * Checks how a ListLayout turns item sizes, gap and padding into start positions, a content size
 * and the indices in view. The tests set the item count first, then file measured sizes where they
 * have them, and call prepare() before reading positions. After a later change to the items or to
 * the sizing mode they call prepare() again. The last test takes sizes from the collection through
 * an overridden itemSize().
 */
#include "runtime/list/HorizontalLayout.h"
#include "runtime/list/ListCollection.h"
#include "runtime/list/VerticalLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace halvane::runtime;

namespace {

using Indices = std::vector<int>;

// Sizes 40, 80, 20, 60 filed as measured, gap 10, padding 5 before and after.
void measure(ListLayout& layout, const std::vector<double>& sizes) {
    layout.resetItems(static_cast<int>(sizes.size()));
    for (std::size_t i = 0; i < sizes.size(); ++i) layout.setMeasuredItemSize(static_cast<int>(i), sizes[i]);
    // No collection is passed, as these layouts take their sizes from measurements or the typical
    // size and not from item data.
    layout.prepare(nullptr, static_cast<int>(sizes.size()));
}

Indices visibleAt(ListLayout& layout, double position, double extent) {
    Indices result{99};  // the layout clears what it is given
    // Position and extent go to the scrolling axis; the other axis gets a fixed 0 and 300.
    if (layout.isVertical()) {
        layout.getVisibleIndicesAtScrollPosition(0, position, 300, extent, layout.itemCount(), result);
    } else {
        layout.getVisibleIndicesAtScrollPosition(position, 0, extent, 300, layout.itemCount(), result);
    }
    return result;
}

}  // namespace

TEST(ListLayoutTest, VariableSizesGapAndPaddingAlongEitherAxis) {
    VerticalLayout vertical;
    HorizontalLayout horizontal;
    // The casts give both list elements one type, without which the loop's braced list could not
    // be deduced.
    for (ListLayout* layout : {static_cast<ListLayout*>(&vertical), static_cast<ListLayout*>(&horizontal)}) {
        SCOPED_TRACE(layout->isVertical() ? "vertical" : "horizontal");
        layout->setHasVariableItemDimensions(true);
        layout->setGap(10);
        layout->setPadding(5);
        measure(*layout, {40, 80, 20, 60});
        // Starts add up as 5, then 5 + 40 + 10 = 55, 55 + 80 + 10 = 145 and 145 + 20 + 10 = 175.
        // The content ends at 175 + 60 + 5 = 240, with no gap after the last item.
        EXPECT_EQ(layout->itemStart(0), 5);
        EXPECT_EQ(layout->itemStart(1), 55);
        EXPECT_EQ(layout->itemStart(2), 145);
        EXPECT_EQ(layout->itemStart(3), 175);
        EXPECT_EQ(layout->contentSize(), 240);
    }
}

TEST(ListLayoutTest, VisibleIndicesAreTheItemsTheViewOverlaps) {
    VerticalLayout layout;
    layout.setHasVariableItemDimensions(true);
    layout.setGap(10);
    layout.setPadding(5);
    measure(layout, {40, 80, 20, 60});  // spans 5–45, 55–135, 145–165, 175–235
    struct Case {
        double position, extent;
        Indices visible;
    };
    // Touching an edge is not overlap: a view over 45–55 meets the end of item 0 and the start of
    // item 1 and shows neither. From -100, an extent of 104 stops at 4, short of item 0, while 106
    // reaches 6 and shows it.
    const Case cases[] = {
        {0, 50, {0}},           {0, 56, {0, 1}},     {45, 10, {}},  // the gap between 0 and 1 only
        {44, 2, {0}},           {100, 50, {1, 2}},   {-100, 104, {}},
        {-100, 106, {0}},       {0, 1000, {0, 1, 2, 3}}, {234, 50, {3}},
        {235, 50, {}},          {0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.position << " over " << c.extent);
        EXPECT_EQ(visibleAt(layout, c.position, c.extent), c.visible);
    }
}

TEST(ListLayoutTest, UnmeasuredItemsTakeTheTypicalSizeAndFixedLayoutsUseItForAll) {
    VerticalLayout layout;
    layout.setTypicalItemSize(100);
    layout.setHasVariableItemDimensions(true);
    layout.resetItems(4);
    // Only item 1 is measured, so the sizes are 100, 30, 100, 100: item 2 starts at 130 and the
    // content is 330 long.
    layout.setMeasuredItemSize(1, 30);
    layout.prepare(nullptr, 4);
    EXPECT_EQ(layout.itemStart(2), 130);
    EXPECT_EQ(layout.contentSize(), 330);

    // In fixed mode the measured 30 no longer counts, so item 2 starts at 2 × 100.
    layout.setHasVariableItemDimensions(false);
    layout.prepare(nullptr, 4);
    EXPECT_EQ(layout.itemStart(2), 200);
    EXPECT_EQ(layout.contentSize(), 400);
}

TEST(ListLayoutTest, MeasurementsFollowInsertedAndRemovedItems) {
    VerticalLayout layout;
    layout.setTypicalItemSize(10);
    layout.setHasVariableItemDimensions(true);
    measure(layout, {40, 80, 20});
    // Sizes become 40, 10, 80, 20, so item 2 starts at 50 and the measured 80 has moved from index
    // 1 to 2.
    layout.insertItemAt(1);  // unmeasured: typical size
    layout.prepare(nullptr, 4);
    EXPECT_EQ(layout.itemStart(2), 50);
    EXPECT_EQ(layout.measuredItemSize(2), 80);
    layout.removeItemAt(0);
    // Removal leaves 10, 80, 20, and forgetting index 1 returns it to the typical 10: item 2 then
    // starts at 20 and the content ends at 40.
    layout.forgetItemAt(1);
    layout.prepare(nullptr, 3);
    EXPECT_EQ(layout.itemStart(2), 20);
    EXPECT_EQ(layout.contentSize(), 40);
}

TEST(ListLayoutTest, ASubclassCanSizeItemsFromTheirData) {
    struct TextLengthLayout : VerticalLayout {
        double itemSize(int index) const override {
            return static_cast<double>(items()->getItemAt(index).text().size()) * 10;
        }
    };
    ListCollection items({"ab", "abcd", "a"});
    TextLengthLayout layout;
    layout.resetItems(3);
    // The collection must be passed here because itemSize() reads it through items(). Text lengths
    // 2, 4 and 1 give sizes 20, 40 and 10, so item 2 starts at 60 and the content is 70 long.
    layout.prepare(&items, 3);
    EXPECT_EQ(layout.itemStart(2), 60);
    EXPECT_EQ(layout.contentSize(), 70);
}
