// The main list in the running app against the stand-in: built when the image repository is
// ready, filled at the end of each refresh, scrolled by touch, its title row's refresh button.
#include "support/RefreshApp.h"

#include "controls/ScrollingManager.h"
#include "lists/MainWindowUsersListTitleItemView.h"
#include "lists/Negative.h"
#include "lists/PhotoStreamsList.h"
#include "lists/PhotoStreamsListItemRenderer.h"
#include "lists/PhotosListClickEvent.h"
#include "model/User.h"
#include "shell/MainWindow.h"

#include <gtest/gtest.h>

namespace halvane::test {
namespace {

TEST(MainWindowList, RefreshFillsTheStripsThatScrollAndReportTaps) {
    RefreshApp t;
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    auto list = std::dynamic_pointer_cast<PhotoStreamsList>(t.window().list());
    ASSERT_TRUE(list);
    std::vector<std::shared_ptr<PhotoStream>> users(t.users().begin(), t.users().end());
    EXPECT_EQ(list->photoStreams(), users);
    ASSERT_TRUE(std::dynamic_pointer_cast<MainWindowUsersListTitleItemView>(list->titleItemView()));

    std::vector<std::shared_ptr<PhotoStream>> tapped;
    auto taps = t.window().addEventListener<PhotosListClickEvent>(
        Negative::STRIP_CLICK, [&](PhotosListClickEvent& e) { tapped.push_back(e.photoStream); });
    const double firstStripY = list->itemRendererAt(1)->displayObject()->y() + 60;
    const double w = t.app.stage().stageWidth(), h = t.app.stage().stageHeight();
    t.app.tap(w * 0.1, firstStripY);
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0], users[0]);
    // The tap opened the account's screen; back closes it again.
    t.app.advance(1.1);
    ASSERT_EQ(t.window().displayStack().size(), 2u);
    t.app.keyBack();
    t.app.advance(1.1);
    ASSERT_EQ(t.window().displayStack().size(), 1u);

    t.app.drag({w / 2, h * 0.9}, {w / 2, h * 0.3}, 6);
    t.app.advance(3);
    EXPECT_GT(list->verticalScrollPosition(), h * 0.6);
    EXPECT_FALSE(ScrollingManager::isScrolling());

    // The refresh button starts a cycle; at its end the list keeps its position.
    list->setVerticalScrollPosition(0);
    t.app.advance(0.1);
    auto* title = dynamic_cast<MainWindowUsersListTitleItemView*>(list->titleItemView().get());
    const runtime::Rectangle button = title->refreshButton()->getBounds(&t.app.stage());
    const int starts = t.refreshStarts, ends = t.refreshEnds;
    t.app.tap(button.x + button.width / 2, button.y + button.height / 2);
    EXPECT_EQ(t.refreshStarts, starts + 1);
    EXPECT_TRUE(title->isSpinning());
    ASSERT_TRUE(t.untilRefreshEnded(ends));
    EXPECT_FALSE(title->isSpinning());
    EXPECT_EQ(list->verticalScrollPosition(), 0);
}

}  // namespace
}  // namespace halvane::test
