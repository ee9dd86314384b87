#include "lists/MainWindowUsersListTitleItemView.h"

#include "ListsFixture.h"
#include "app/Constants.h"

#include <numbers>

namespace halvane::test {
namespace {

class TitleRowTest : public ListsTest {
protected:
    // The lambdas hold the fixture's address, so a flag changed after the row was made still
    // counts at the row's next query.
    MainWindowUsersListTitleItemView::Host host() {
        return {&window,
                [this] { return loading; },
                [this] { return loggedIn; },
                [this] { calls.push_back("refresh"); },
                [this] { calls.push_back("search"); },
                [this] { calls.push_back("logout"); }};
    }
    // Validated at once, so the buttons have their final places before a test taps or measures
    // them.
    std::shared_ptr<MainWindowUsersListTitleItemView> addRow() {
        auto row = stage->addChild(std::make_shared<MainWindowUsersListTitleItemView>(host()));
        row->setExplicitSize(540, Constants::STRIP_HEIGHT);
        row->validate();
        return row;
    }
    std::vector<ImageButton*> buttons(MainWindowUsersListTitleItemView& row) {
        return {row.refreshButton().get(), row.searchButton().get(), row.logoutButton().get()};
    }
    // The bounds are taken in stage coordinates, the space the driver taps in, whatever the
    // button's depth in the row.
    void tapCentre(runtime::DisplayObject& object) {
        const runtime::Rectangle bounds = object.getBounds(stage.get());
        InputDriver(*stage).tap(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2);
    }

    runtime::EventDispatcher window;
    bool loading = false;
    bool loggedIn = false;
    std::vector<std::string> calls;
};

TEST_F(TitleRowTest, RefreshUnderWayAtStartSpinsAndDisablesEverything) {
    loading = true;
    auto row = addRow();
    EXPECT_TRUE(row->isSpinning());
    for (auto* button : buttons(*row)) {
        EXPECT_FALSE(button->enabled());
        EXPECT_DOUBLE_EQ(button->alpha(), 0.5);
    }
    frames(45);  // a quarter of a turn
    EXPECT_NEAR(row->refreshButton()->rotation(), std::numbers::pi / 2, 1e-6);
    // The action is wired up, so an empty calls shows that the disabled button ignored the tap.
    tapCentre(*row->refreshButton());
    EXPECT_TRUE(calls.empty());

    // The loading flag is still true here: the spin must end on the notice itself, not on asking
    // the host again.
    window.dispatchEventWith(MainWindowUsersListTitleItemView::REFRESH_END);
    EXPECT_FALSE(row->isSpinning());
    EXPECT_DOUBLE_EQ(row->refreshButton()->rotation(), 0);
    EXPECT_TRUE(row->refreshButton()->enabled());
    EXPECT_TRUE(row->logoutButton()->enabled());
    EXPECT_FALSE(row->searchButton()->enabled());  // nobody logged in
}

TEST_F(TitleRowTest, NoticesBeforeInitialisationApplyWhenItComes) {
    auto row = std::make_shared<MainWindowUsersListTitleItemView>(host());
    loading = true;  // as the window is from the start of a refresh
    window.dispatchEventWith(MainWindowUsersListTitleItemView::REFRESH_START);
    stage->addChild(row);
    EXPECT_TRUE(row->isRefreshing());
    EXPECT_TRUE(row->isSpinning());
    // A second start keeps the spin going from where it is.
    frames(30);
    const double turned = row->refreshButton()->rotation();
    // A restarted spin would begin at 0 again, so the unchanged angle shows that the running one
    // was kept.
    window.dispatchEventWith(MainWindowUsersListTitleItemView::REFRESH_START);
    EXPECT_DOUBLE_EQ(row->refreshButton()->rotation(), turned);
}

TEST_F(TitleRowTest, ButtonsCallTheWindowWhenTappedAndLayOutRightToLeft) {
    loggedIn = true;
    auto row = addRow();
    window.dispatchEventWith(MainWindowUsersListTitleItemView::REFRESH_END);
    ASSERT_TRUE(row->searchButton()->enabled());
    tapCentre(*row->refreshButton());
    tapCentre(*row->searchButton());
    tapCentre(*row->logoutButton());
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "search", "logout"}));
    // A touch that slides off the button does nothing.
    const runtime::Rectangle logout = row->logoutButton()->getBounds(stage.get());
    InputDriver input(*stage);
    input.press(logout.x + 2, logout.y + 2);
    input.release(logout.x - 40, logout.y + 2);
    EXPECT_EQ(calls.size(), 3u);

    const double d = Constants::DISTANCE_BETWEEN_CONTROLS;
    const runtime::Rectangle refresh = row->refreshButton()->getBounds(row.get());
    const runtime::Rectangle search = row->searchButton()->getBounds(row.get());
    // The tolerance of one pixel allows for positions rounded to whole pixels.
    EXPECT_NEAR(refresh.right(), 540 - d, 1);
    EXPECT_NEAR(search.right(), refresh.left() - d, 1);
    EXPECT_NEAR(row->logoutButton()->getBounds(row.get()).right(), search.left() - d, 1);
    EXPECT_NEAR(search.top(), refresh.top(), 1);
    const runtime::Rectangle title = row->title()->getBounds(row.get());
    EXPECT_NEAR(title.left() + title.width / 2, 270, 1);
    EXPECT_LE(title.width, 0.9 * 540);
    // The cast drops the fraction: a title ending at 101 with a button 60 high gives 161 * 0.6 =
    // 96.6, hence 96.
    EXPECT_EQ(row->neededHeight, static_cast<int>((title.bottom() + refresh.height) * 0.6));
}

}  // namespace
}  // namespace halvane::test
