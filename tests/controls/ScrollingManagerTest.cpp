/*
 * Takes and lets go of scrolling holds and checks the flags, which stay raised while at least one
 * hold on a list remains.
 */
#include "controls/ScrollingManager.h"

#include <gtest/gtest.h>

#include <utility>

namespace halvane {
namespace {

using List = ScrollingManager::List;

TEST(ScrollingManagerTest, AFlagStaysRaisedWhileAnyHoldOfItLives) {
    EXPECT_FALSE(ScrollingManager::isScrolling());
    {
        auto main = ScrollingManager::hold(List::Main);
        EXPECT_TRUE(ScrollingManager::isMainListScrolling());
        EXPECT_FALSE(ScrollingManager::isSmallListScrolling());
        EXPECT_TRUE(ScrollingManager::isScrolling());

        auto row = ScrollingManager::hold(List::Small);
        auto otherRow = ScrollingManager::hold(List::Small);
        row.release();
        // A second release of the same hold must not count, or it would cancel the hold of
        // otherRow.
        row.release();  // once only
        EXPECT_FALSE(row.held());
        EXPECT_TRUE(ScrollingManager::isSmallListScrolling());
        // Assigning an empty hold releases the old one, the last on the small list.
        otherRow = ScrollingManager::Hold();
        EXPECT_FALSE(ScrollingManager::isSmallListScrolling());

        // Moved, the hold is one hold still.
        ScrollingManager::Hold moved = std::move(main);
        EXPECT_FALSE(main.held());
        EXPECT_TRUE(moved.held());
        EXPECT_TRUE(ScrollingManager::isMainListScrolling());
    }
    // The moved hold ended with the block, and the emptied main had nothing left to release.
    EXPECT_FALSE(ScrollingManager::isScrolling());
}

}  // namespace
}  // namespace halvane
