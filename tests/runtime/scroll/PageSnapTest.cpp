/*
 * Checks how a release picks a page: a slow one takes the nearest, a fast one the next in its
 * direction, both held within the page range. Rounding to device pixels is tested separately.
 */
#include "runtime/scroll/PageSnap.h"

#include <gtest/gtest.h>

using namespace halvane::runtime;

TEST(PageSnapTest, ReleaseLandsOnAPage) {
    const PageSnap snap(100, 450);  // six pages, the last one at 450
    ASSERT_EQ(snap.pageCount(), 6);
    struct Case {
        double position, velocity;
        int page;
    };
    const Case cases[] = {
        {140, 0, 1},     {151, 0, 2},      {140, 100, 1},  // slow: nearest
        {110, 1000, 2},  {190, -1000, 1},  {100, 1000, 2}, {200, -1000, 1},  // thrown: next in its direction
        {440, 5000, 5},  {-30, -5000, 0},  {-30, 0, 0},    {480, 0, 5},      // never past the ends
    };
    for (const auto& c : cases) {
        EXPECT_EQ(snap.targetPage(c.position, c.velocity), c.page) << c.position << " at " << c.velocity;
    }
    EXPECT_EQ(snap.positionOf(2), 200);
    EXPECT_EQ(snap.positionOf(5), 450);
}

TEST(PageSnapTest, DegenerateSizes) {
    EXPECT_EQ(PageSnap(100, 0).pageCount(), 1);
    EXPECT_EQ(PageSnap(100, 300).pageCount(), 4);
    // With a page size of zero even a fast throw stays on page 0.
    EXPECT_EQ(PageSnap(0, 300).targetPage(150, 1000), 0);
}

TEST(PageSnapTest, SnapToPixel) {
    struct Case {
        double position, scale, snapped;
    };
    // Halves round upwards, so 2.5 gives 3 but -2.5 gives -2. At scale 2 the step is half a unit:
    // 1.3 becomes 2.6, rounds to 3 and returns as 1.5.
    for (const auto& c : {Case{2.4, 1, 2}, Case{2.5, 1, 3}, Case{-2.5, 1, -2}, Case{-2.6, 1, -3},
                          Case{1.3, 2, 1.5}, Case{-0.2, 1, 0}}) {
        EXPECT_EQ(snapToPixel(c.position, c.scale), c.snapped) << c.position;
    }
}
