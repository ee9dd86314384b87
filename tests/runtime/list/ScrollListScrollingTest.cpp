/*
 * Plays touches, wheel turns and scroll calls on a whole list and checks where it moves and what
 * it announces. Each test builds a scene, sends input through it, lets time pass with frames or
 * settle, then reads the position and takes the notices. Taking notices empties the record, so a
 * later check sees just what came after. A scroll is announced by one scrollStart and one
 * scrollComplete, however many phases such as drag, throw and spring back it goes through.
 */
#include "ListScene.h"

#include "runtime/list/WheelScrolling.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace halvane::runtime;
using namespace halvane::test;

namespace {

// 200 rows of 50 in a 300 × 400 view, positions snapped to pixels.
struct LongList : ListScene {
    LongList() {
        list->setSnapScrollPositionsToPixels(true);
        fill(200, 50);
        // Drops the notices that filling the list produced, so that a test sees its own.
        takeNotices();
    }
    double position() const { return list->verticalScrollPosition(); }
};

// A drag of the finger by dy in `steps` frames, starting at (150, y); the finger rests before it
// lifts when `rest` is set, so nothing is thrown.
void dragBy(ListScene& scene, double y, double dy, int steps, bool rest, double dx = 0) {
    scene.input.press(150, y);
    for (int i = 1; i <= steps; ++i) scene.input.moveTo(150 + dx * i / steps, y + dy * i / steps);
    if (rest) {
        // The pause and the second move to the same point leave the finger without speed at
        // release; without them the last steps of the drag would count as a throw.
        scene.input.advance(0.3);
        scene.input.moveTo(150 + dx, y + dy);
    }
    scene.input.release(150 + dx, y + dy);
}

}  // namespace

TEST(ScrollListScrollingTest, ScrollToPositionAtOnceOrAnimated) {
    LongList scene;
    int scrolls = 0;
    auto counted = scene.list->addEventListener(ScrollList::SCROLL, [&] { ++scrolls; });
    // Not a number stands in for the horizontal position here, as only the vertical one is under
    // test.
    scene.list->scrollToPosition(std::nan(""), 120);
    EXPECT_EQ(scene.position(), 120);
    EXPECT_EQ(scrolls, 1);
    // A jump without a duration sends SCROLL but is not a scroll with a start and an end.
    EXPECT_TRUE(scene.takeScrollNotices().empty());
    scene.list->scrollToPosition(std::nan(""), 120);
    EXPECT_EQ(scrolls, 1);  // no change, no notice
    scene.list->validate();
    // Position 120 lies in row 2, which covers 100 to 150.
    EXPECT_EQ(scene.boundIndices().front(), 2);

    scene.list->scrollToPosition(std::nan(""), 1120, 0.5);
    EXPECT_TRUE(scene.list->isScrolling());
    EXPECT_EQ(scene.takeScrollNotices(), (Texts{"scrollStart"}));
    scene.frames(15);
    EXPECT_GT(scene.position(), 620);  // eased out: past halfway at half time
    EXPECT_LT(scene.position(), 1120);
    // The half second takes 30 frames; 15 and 16 make 31, one to spare for rounding in the summed
    // time.
    scene.frames(16);
    EXPECT_EQ(scene.position(), 1120);
    EXPECT_FALSE(scene.list->isScrolling());
    EXPECT_EQ(scene.takeScrollNotices(), (Texts{"scrollComplete"}));
    EXPECT_EQ(scene.boundIndices().front(), 22);
}

TEST(ScrollListScrollingTest, StopScrollingEndsAnAnimationWhereItIs) {
    LongList scene;
    scene.list->scrollToPosition(0, 1000, 1);
    scene.frames(20);
    const double reached = scene.position();
    scene.list->stopScrolling();
    EXPECT_FALSE(scene.list->isScrolling());
    // Enough frames for the rest of the one-second animation, so a stop that merely paused it
    // would show up here.
    scene.frames(60);
    EXPECT_EQ(scene.position(), reached);
    EXPECT_EQ(scene.takeScrollNotices(), (Texts{"scrollStart", "scrollComplete"}));
}

TEST(ScrollListScrollingTest, PositionsBeyondTheContentComeBackIntoRange) {
    LongList scene;
    scene.list->setVerticalScrollPosition(50000);
    scene.list->validate();
    // The content is 10000 high and the view 400, so the furthest position is 9600, where row 199
    // ends exactly at the bottom of the view.
    EXPECT_EQ(scene.position(), 200 * 50 - 400);
    EXPECT_EQ(scene.boundIndices().back(), 199);
    scene.items->setItems({rowItem(50), rowItem(50)});
    scene.list->validate();
    EXPECT_EQ(scene.position(), 0);
    // Two rows are 100 high, less than the view; the range is then empty, not -300.
    EXPECT_EQ(scene.list->maxVerticalScrollPosition(), 0);
}

TEST(ScrollListScrollingTest, ATouchBelowTheDragThresholdIsATapOfTheRenderer) {
    struct Case {
        double dpi, moved;
        bool drags;
    };
    // 0.08 inch: 12.8 pixels at 160 dpi (also when the density is unknown), 25.6 at 320.
    const Case cases[] = {
        {160, 10, false}, {160, 30, true}, {320, 20, false}, {320, 40, true}, {0, 30, true},
    };
    // Each density is given once by the stage and once by the list, and must decide the same way.
    for (bool onStage : {false, true}) for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.moved << " pixels at " << c.dpi << " dpi, set on the "
                                        << (onStage ? "stage" : "list"));
        LongList scene;
        // A list goes by the screen's density unless told its own.
        if (onStage) scene.stage->setDpi(c.dpi);
        else scene.list->setDpi(c.dpi);
        auto& row = scene.rendererAt(4);
        // The finger rests before it lifts, so a position above 0 comes from the drag and not from
        // a throw.
        dragBy(scene, 220, -c.moved, 4, true);
        scene.settle(1);
        EXPECT_EQ(scene.position() > 0, c.drags);
        EXPECT_EQ(row.taps, c.drags ? Texts{} : Texts{"row 4"});
        EXPECT_EQ(scene.takeScrollNotices(), c.drags ? (Texts{"scrollStart", "scrollComplete"}) : Texts{});
    }
}

TEST(ScrollListScrollingTest, ADragFollowsTheFingerLessTheThreshold) {
    LongList scene;
    scene.input.press(150, 300);
    scene.input.moveTo(150, 290);
    EXPECT_EQ(scene.position(), 0);
    // Passes 12.8 here: the content moves at once by what lies beyond it (whole pixels).
    scene.input.moveTo(150, 280);
    EXPECT_TRUE(scene.list->isDragging());
    EXPECT_EQ(scene.position(), 7);
    scene.input.moveTo(150, 200);
    // The finger is 100 from where it went down: 100 - 12.8 is 87.2, shown as 87.
    EXPECT_EQ(scene.position(), 87);
    scene.input.moveTo(150, 250);
    // Turning back costs no second threshold: 50 - 12.8 is 37.2, shown as 37.
    EXPECT_EQ(scene.position(), 37);
}

TEST(ScrollListScrollingTest, AThrowSlowsDownAndEndsOnAWholePixel) {
    LongList scene;
    scene.input.press(150, 350);
    for (int i = 1; i <= 5; ++i) scene.input.moveTo(150, 350 - 40.3 * i);  // about 2400 pixels a second
    scene.input.release(150, 350 - 40.3 * 5);
    // Read after the release, so that the distance below is what the throw adds to the drag.
    const double released = scene.position();
    std::vector<double> seen;
    for (int i = 0; i < 300 && scene.list->isScrolling(); ++i) {
        scene.frames(1);
        seen.push_back(scene.position());
    }
    // Also makes sure that the frames 39 and 40 compared below exist.
    ASSERT_GT(seen.size(), 60u);
    EXPECT_FALSE(scene.list->isScrolling());
    EXPECT_GT(scene.position() - released, 900);
    EXPECT_EQ(scene.position(), std::floor(scene.position()));
    EXPECT_GT(seen[1] - seen[0], seen[40] - seen[39]);
    // A throw well inside the range must not step back at any frame, including the last one that
    // lands on the whole pixel.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_EQ(scene.takeScrollNotices(), (Texts{"scrollStart", "scrollComplete"}));
    // Only the rows in view have renderers after travelling a thousand pixels.
    EXPECT_LE(scene.made.size(), 9u);
}

TEST(ScrollListScrollingTest, AFingerOnAThrownListStopsItAndIsNoTap) {
    LongList scene;
    dragBy(scene, 350, -200, 5, false);
    scene.frames(10);
    ASSERT_TRUE(scene.list->isScrolling());
    scene.input.press(150, 200);
    scene.frames(1);
    const double caught = scene.position();
    scene.frames(30);
    EXPECT_EQ(scene.position(), caught);
    // The list stands still, but the finger holds it, so the scroll is not over and scrollComplete
    // has to wait for the release.
    EXPECT_TRUE(scene.list->isScrolling());
    scene.input.release(150, 200);
    scene.settle(1);
    EXPECT_EQ(scene.position(), caught);
    // Looks at every renderer made, since the row under the finger may be shown by a recycled one.
    for (auto& renderer : scene.made) EXPECT_TRUE(renderer->taps.empty());
    EXPECT_EQ(scene.takeScrollNotices(), (Texts{"scrollStart", "scrollComplete"}));
}

TEST(ScrollListScrollingTest, PulledPastTheTopTheListGivesAndSpringsBack) {
    LongList scene;
    scene.list->setElasticSnapDuration(0.5);
    scene.input.press(150, 100);
    for (int i = 1; i <= 10; ++i) scene.input.moveTo(150, 100 + 15 * i);
    EXPECT_LT(scene.position(), -30);
    EXPECT_GT(scene.position(), -60);  // a third of the 135 pixels past the threshold
    // Lets the speed of the pull fade, so that the release starts a spring back and no throw.
    scene.input.advance(0.3);
    scene.input.release(150, 250);
    scene.frames(15);
    EXPECT_LT(scene.position(), 0);
    EXPECT_TRUE(scene.list->isScrolling());
    // With the 15 frames before, this passes the 30 frames of the half-second spring back by one.
    scene.frames(16);
    EXPECT_EQ(scene.position(), 0);
    EXPECT_EQ(scene.takeScrollNotices(), (Texts{"scrollStart", "scrollComplete"}));

    scene.list->setHasElasticEdges(false);
    dragBy(scene, 100, 150, 10, true);
    EXPECT_EQ(scene.position(), 0);
}

TEST(ScrollListScrollingTest, AThrowIntoTheEndOvershootsAndSettlesOnIt) {
    LongList scene;
    const double max = scene.list->maxVerticalScrollPosition();
    scene.list->setVerticalScrollPosition(max - 100);
    scene.list->validate();
    // The drag alone goes beyond the end: 200 - 12.8 is 187.2, while 100 were left. The elastic
    // edge shows part of the excess, and the release speed then acts from there.
    dragBy(scene, 350, -200, 5, false);
    double furthest = 0;
    for (int i = 0; i < 300 && scene.list->isScrolling(); ++i) {
        scene.frames(1);
        // Collects frames after the release, so the drag's own overshoot is not what is measured.
        furthest = std::max(furthest, scene.position());
    }
    EXPECT_GT(furthest, max);
    EXPECT_EQ(scene.position(), max);
    EXPECT_EQ(scene.boundIndices().back(), 199);
}

TEST(ScrollListScrollingTest, PagesSnapOnRelease) {
    struct Case {
        const char* name;
        double dragged;
        int steps;
        bool rest;
        int page;
    };
    // The threshold comes off first, and half a page is 150. A drag of 120 moves 107.2 and falls
    // back, one of 190 moves 177.2 and goes on. The flick of 60 moves 47.2, so its speed must turn
    // the page; the one of 290 has distance and speed, yet turns one page.
    const Case cases[] = {
        {"slow, less than half", -120, 6, true, 0},
        {"slow, more than half", -190, 6, true, 1},
        {"short flick", -60, 2, false, 1},
        {"long fast flick", -290, 3, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListScene scene(false, 300, 200);
        scene.list->setSnapToPages(true);
        scene.list->setSnapScrollPositionsToPixels(true);
        scene.fill(10, 300);
        dragBy(scene, 100, 0, c.steps, c.rest, c.dragged);
        scene.settle(2);
        EXPECT_EQ(scene.list->horizontalScrollPosition(), c.page * 300);
        EXPECT_EQ(scene.list->horizontalPageIndex(), c.page);
        EXPECT_FALSE(scene.list->isScrolling());
    }
    ListScene scene(false, 300, 200);
    scene.list->setSnapToPages(true);
    scene.fill(10, 100);
    // Pages may be narrower than the view: page 3 starts at 3 * 200 = 600, within the range of
    // 1000 - 300 = 700.
    scene.list->setPageWidth(200);
    scene.list->scrollToPageIndex(3, 0);
    EXPECT_EQ(scene.list->horizontalScrollPosition(), 600);
}

TEST(ScrollListScrollingTest, ScrollPoliciesDecideWhichAxesDrag) {
    ListScene scene;
    scene.fill(4, 50);  // fits: Auto does not scroll
    scene.takeNotices();
    dragBy(scene, 100, -80, 8, false);
    scene.settle(1);
    EXPECT_TRUE(scene.takeScrollNotices().empty());

    scene.list->setVerticalScrollPolicy(ScrollPolicy::On);  // pulls against the edges, comes back
    scene.input.press(150, 100);
    for (int i = 1; i <= 8; ++i) scene.input.moveTo(150, 100 - 10 * i);
    // Four rows leave nothing to scroll, so any movement here is elastic, and the release must
    // bring it back to 0.
    EXPECT_GT(scene.list->verticalScrollPosition(), 0);
    scene.input.release(150, 20);
    scene.settle(1);
    EXPECT_EQ(scene.list->verticalScrollPosition(), 0);

    LongList off;
    off.list->setVerticalScrollPolicy(ScrollPolicy::Off);
    dragBy(off, 300, -200, 8, false);
    off.settle(1);
    EXPECT_EQ(off.position(), 0);
    EXPECT_TRUE(off.takeScrollNotices().empty());
    off.list->scrollToPosition(0, 500);  // code still moves it
    EXPECT_EQ(off.position(), 500);
}

TEST(ScrollListScrollingTest, AListCanRefuseToStartScrolling) {
    struct GuardedList : ScrollList {
        bool refuse = true;
        bool canStartScrolling() override { return !refuse; }
    };
    auto guarded = std::make_shared<GuardedList>();
    ListScene scene(true, 300, 400, guarded);
    scene.fill(100, 50);
    // Clears whatever was announced while the scene was built, as the next check expects no scroll
    // notice at all.
    scene.takeScrollNotices();
    dragBy(scene, 300, -200, 8, false);
    scene.settle(1);
    EXPECT_EQ(scene.list->verticalScrollPosition(), 0);
    EXPECT_TRUE(scene.takeScrollNotices().empty());
    guarded->refuse = false;
    dragBy(scene, 300, -200, 8, false);
    EXPECT_GT(scene.list->verticalScrollPosition(), 0);
}

TEST(ScrollListScrollingTest, AScrollStartListenerMayStopTheListAtOnce) {
    LongList scene;
    // The list is stopped while it is still sending the start notice. The first step of 25 pixels
    // passes the threshold, and the seven steps after it must neither move the list nor start a
    // second scroll. The touch must not turn into a tap on row 6 either.
    auto stopper = scene.list->addEventListener(ScrollList::SCROLL_START, [&] { scene.list->stopScrolling(); });
    auto& row = scene.rendererAt(6);
    dragBy(scene, 320, -200, 8, false);
    scene.settle(1);
    EXPECT_EQ(scene.position(), 0);
    EXPECT_FALSE(scene.list->isScrolling());
    EXPECT_EQ(scene.takeScrollNotices(), (Texts{"scrollStart", "scrollComplete"}));
    EXPECT_TRUE(row.taps.empty());
}

TEST(ScrollListScrollingTest, TheWheelScrollsTheListAlongItsAxis) {
    LongList scene;
    EXPECT_TRUE(scene.list->scrollByWheel(0, -2));  // towards the user: down
    scene.settle(1);
    EXPECT_EQ(scene.position(), 2 * scene.list->wheelStepSize());
    EXPECT_TRUE(scene.list->scrollByWheel(0, 1));
    // Aims one step above the first turn's target, not above the place reached so far. Measured
    // from where the glide had just begun, the two turns would end one step down instead of at 0.
    EXPECT_TRUE(scene.list->scrollByWheel(0, 1));  // adds to the glide under way
    scene.settle(1);
    EXPECT_EQ(scene.position(), 0);
    EXPECT_TRUE(scene.list->scrollByWheel(0, 1));  // at the top: taken, nothing moves
    scene.settle(1);
    EXPECT_EQ(scene.position(), 0);
    EXPECT_FALSE(scene.list->scrollByWheel(-1, 0));
    // Two pairs: the way down, and the two turns up that share one glide. The turn at the top
    // announces nothing.
    EXPECT_EQ(scene.takeScrollNotices(), (Texts{"scrollStart", "scrollComplete", "scrollStart", "scrollComplete"}));

    ListScene paged(false, 300, 200);
    paged.list->setSnapToPages(true);
    paged.fill(10, 300);
    EXPECT_FALSE(paged.list->scrollByWheel(0, -1));
    // Along this axis a positive turn moves on to the next page, whereas on the vertical list a
    // negative one moves down.
    EXPECT_TRUE(paged.list->scrollByWheel(1, 0));
    paged.settle(1);
    EXPECT_EQ(paged.list->horizontalScrollPosition(), 300);
    EXPECT_TRUE(scrollByWheelAt(*paged.stage, 100, 100, 1, 0));
    paged.settle(1);
    EXPECT_EQ(paged.list->horizontalScrollPosition(), 600);
}

TEST(ScrollListScrollingTest, LeavingTheStageEndsTheScroll) {
    LongList scene;
    dragBy(scene, 350, -200, 5, false);
    ASSERT_TRUE(scene.list->isScrolling());
    scene.list->removeFromParent();
    // No frame runs between removal and check, so leaving the stage must end the throw and
    // announce it at once.
    EXPECT_FALSE(scene.list->isScrolling());
    EXPECT_EQ(scene.takeScrollNotices(), (Texts{"scrollStart", "scrollComplete"}));
}
