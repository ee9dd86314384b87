/*
 * Runs the whole app on a test stage and checks the main window's start-up, its loading screen,
 * its stack of screens and the way users are loaded and saved. The start-up and user tests each
 * build their own ShellFixture, since some must put data in the database before the app starts or
 * look at it before its first frame. The stack tests share a fixture class that starts the app and
 * installs a counting screen as the list. Tests move animations on by advancing the app, so a
 * transition can be examined at its start, halfway and one frame after its end.
 */
#include "shell/MainWindow.h"

#include "app/Constants.h"
#include "graphics/Control.h"
#include "graphics/FTELabel.h"
#include "graphics/ImageRepository.h"
#include "graphics/UserNameLabelsRepository.h"
#include "model/User.h"
#include "model/UsersAndTagsCache.h"
#include "runtime/Application.h"
#include "runtime/animation/Juggler.h"
#include "runtime/animation/Transitions.h"
#include "runtime/animation/Tween.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/net/HttpClient.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/render/Renderer.h"
#include "service/v1/Instagram.h"
#include "shell/ShellFixture.h"
#include "shell/UserData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace halvane {
namespace {

using test::ShellFixture;

// The stage size the tests expect. Placements, the pixel comparison and the strip height are all
// derived from it, so it must agree with the stage that ShellFixture sets up.
constexpr int W = 320;
constexpr int H = 480;
// Frame times are sums of 1/60 s, which can fall a hair short of a whole second; a transition's
// last frame is the one after.
constexpr double LAST_FRAME = test::TestApp::FRAME_TIME;

// A screen that counts its show and hide reactions.
class TestScreen : public Control {
public:
    // Running totals since the screen was made. Installing a screen may already count, so a test
    // that wants one reaction compares with a value read earlier.
    int shows = 0;
    int hides = 0;

protected:
    void onShow() override { ++shows; }
    void onHide() override { ++hides; }
};

// How a screen should look at one moment of a transition. Position is left out because
// expectPlaced derives it from the scale.
struct Placement {
    double scale;
    double alpha;
};

// Checks scale, alpha and position together. A screen scales from its top left corner, so its
// position must shift to keep it centred: at scale 1.2, x is 160 - 192 = -32 and y is 240 - 288 =
// -48; at 0.8 they are 32 and 48.
void expectPlaced(const runtime::DisplayObject& screen, Placement expected) {
    EXPECT_NEAR(screen.scaleX(), expected.scale, 1e-9);
    EXPECT_NEAR(screen.scaleY(), expected.scale, 1e-9);
    EXPECT_NEAR(screen.alpha(), expected.alpha, 1e-9);
    // Centred on the stage whatever the scale.
    EXPECT_NEAR(screen.x(), W / 2.0 - W * expected.scale / 2, 1e-6);
    EXPECT_NEAR(screen.y(), H / 2.0 - H * expected.scale / 2, 1e-6);
}

class MainWindowTest : public testing::Test {
protected:
    // The list is set by hand, so the stack has its bottom entry without waiting for the image
    // repository to become ready.
    void SetUp() override {
        shell.start();
        list = std::make_shared<TestScreen>();
        window().setList(list);
    }

    MainWindow& window() { return shell.window(); }

    // Pushes a screen and runs the transition to its end, so the caller gets a screen at rest and
    // may send the next request at once. It uses EXPECT because the ASSERT macros only work in
    // functions that return void.
    std::shared_ptr<TestScreen> push() {
        auto screen = std::make_shared<TestScreen>();
        EXPECT_TRUE(window().showScreen(screen));
        shell.app.advance(MainWindow::PHOTO_VIEW_TRANSITION_TIME + LAST_FRAME);
        EXPECT_FALSE(window().inTransition());
        return screen;
    }

    // Declared before the list, so it is destroyed after the test's own reference to the list has
    // been dropped.
    ShellFixture shell;
    std::shared_ptr<TestScreen> list;
};

TEST(MainWindowStartUp, CreatesTheServicesAndShowsTheLoadingScreen) {
    ShellFixture shell;
    shell.start();
    auto& window = shell.window();

    EXPECT_EQ(MainWindow::instance(), &window);
    EXPECT_TRUE(UsersAndTagsCache::hasInstance());
    EXPECT_TRUE(ImageRepository::hasInstance());
    EXPECT_TRUE(UserNameLabelsRepository::hasInstance());
    EXPECT_TRUE(UserData::hasInstance());
    EXPECT_TRUE(Instagram::hasInstance());
    EXPECT_EQ(shell.http.idleTimeout(), std::chrono::milliseconds(30000));
    EXPECT_EQ(Constants::STRIP_HEIGHT, H / 5);
    EXPECT_TRUE(window.isLoading);
    EXPECT_TRUE(window.users.empty());
    // The main list joins above the loading screen once the image repository is ready, which it
    // may be by now.
    const bool listed = window.list() != nullptr;
    // Both outcomes are accepted: one entry if the list has arrived, none if it has not. The child
    // count below varies in the same way.
    EXPECT_EQ(window.displayStack().size(), listed ? 1u : 0u);

    // Background, then the loading screen; the window is the stage's first child.
    EXPECT_EQ(shell.app.stage().getChildAt(0), &window);
    // Fatal on a mismatch, because the lines below fetch children by index.
    ASSERT_EQ(window.numChildren(), listed ? 3 : 2);
    auto* background = dynamic_cast<runtime::Quad*>(window.getChildAt(0));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->name(), "background");
    EXPECT_EQ(background->quadWidth(), W);
    EXPECT_EQ(background->quadHeight(), H);
    EXPECT_EQ(background->vertexColors(), (runtime::CornerColors{0xFFFFFF, 0xCCCCCC, 0xCCCCCC, 0x999999}));
    EXPECT_EQ(window.getChildAt(1), window.loadingSprite().get());

    // First start: no users were ever saved.
    EXPECT_TRUE(window.loadingSprite()->visible());
    EXPECT_EQ(window.loadingLabel()->getText(), "Loading...");
    EXPECT_TRUE(window.fewMinutesLabel()->visible());
    EXPECT_EQ(window.fewMinutesLabel()->getText(), "The first log-in may take a few minutes");
    // The bar shows progress through its horizontal scale, from 0 for empty to 1 for full width,
    // so a fresh start has a bar of no width.
    EXPECT_EQ(window.loadingProgressBar()->scaleX(), 0);
    // The blur only animates while its tween is in the juggler; a visible loading screen without
    // it would stand still.
    EXPECT_TRUE(shell.app.juggler().contains(window.loadingSpriteBlurTween()));
}

TEST(MainWindowStartUp, LaterStartsShowNoFirstLogInNotice) {
    ShellFixture shell;
    {
        // This object lives only inside the block, so it is gone before the app starts and the
        // saved value reaches the window through the database.
        UserData saved(shell.database);
        // An empty array is still a saved list. The notice depends on whether users were ever
        // saved, not on how many there are.
        saved.usersJSON = "[]";
        saved.save();
    }
    shell.start();
    EXPECT_TRUE(shell.window().loadingSprite()->visible());
    EXPECT_FALSE(shell.window().fewMinutesLabel()->visible());
}

TEST(MainWindowStartUp, LoadingScreenIsLaidOutAndCentred) {
    ShellFixture shell;
    shell.start();
    auto& window = shell.window();
    auto& sprite = *window.loadingSprite();
    auto label = window.loadingLabel()->getBounds(&sprite);
    auto notice = window.fewMinutesLabel()->getBounds(&sprite);
    auto bar = window.loadingProgressBar();

    // A whole number of pixels, so that the notice, which starts exactly at this height, does not
    // fall between two rows.
    EXPECT_EQ(label.height, std::trunc(label.height));
    EXPECT_EQ(notice.y, label.height);
    EXPECT_EQ(notice.x, 0);
    EXPECT_DOUBLE_EQ(window.loadingProgressBarFullWidth(), 1.2 * label.width);
    EXPECT_DOUBLE_EQ(bar->quadHeight(), label.height / 10);
    // The gap between notice and bar equals the bar's height. With a label 20 high and a notice 15
    // high, the bar is 2 high and starts at 20 + 15 + 2 = 37.
    EXPECT_DOUBLE_EQ(bar->y(), notice.y + notice.height + bar->quadHeight());
    // The label and the full bar share a centre line.
    EXPECT_NEAR(bar->x() + window.loadingProgressBarFullWidth() / 2, label.x + label.width / 2, 0.5);
    // The wider of the two texts sets the centre line, and half a pixel is allowed for rounding.
    EXPECT_NEAR(label.x + label.width / 2, std::max(label.width, notice.width) / 2, 0.5);

    // The bar is filled first because an empty one has no width and would not count in the bounds.
    // The block must be centred as it looks with a full bar.
    window.setLoadingProgressBarValue(1);
    auto onStage = sprite.getBounds(nullptr);
    EXPECT_NEAR(onStage.x + onStage.width / 2, W / 2.0, 1);
    EXPECT_NEAR(onStage.y + onStage.height / 2, H / 2.0, 1);

    // The bar grows from its left end.
    window.setLoadingProgressBarValue(0.25);
    EXPECT_DOUBLE_EQ(bar->getBounds(&sprite).width, 0.25 * window.loadingProgressBarFullWidth());
    EXPECT_DOUBLE_EQ(bar->getBounds(&sprite).x, bar->x());
}

TEST(MainWindowStartUp, StartingTheVisibleLoadingScreenChangesNothing) {
    ShellFixture shell;
    shell.start();
    auto& window = shell.window();
    // Half progress and a hidden notice are both unlike a fresh start, so a second start that
    // reset anything would show in the checks below.
    window.setLoadingProgressBarValue(0.5);
    window.fewMinutesLabel()->setVisible(false);
    window.startLoadingAnimation(true);
    EXPECT_EQ(window.loadingProgressBar()->scaleX(), 0.5);
    EXPECT_FALSE(window.fewMinutesLabel()->visible());

    window.stopLoadingAnimation();
    EXPECT_FALSE(window.loadingSprite()->visible());
    EXPECT_FALSE(shell.app.juggler().contains(window.loadingSpriteBlurTween()));

    // Starting from the hidden state does reset the screen: progress goes from 0.5 back to 0 and
    // the blur tween returns to the juggler.
    window.startLoadingAnimation(false);
    EXPECT_TRUE(window.loadingSprite()->visible());
    EXPECT_FALSE(window.fewMinutesLabel()->visible());
    EXPECT_EQ(window.loadingProgressBar()->scaleX(), 0);
    EXPECT_TRUE(shell.app.juggler().contains(window.loadingSpriteBlurTween()));
}

TEST(MainWindowStartUp, TheGlowBreathesAroundTheTextOnly) {
    ShellFixture shell;
    shell.start();
    auto& window = shell.window();
    // The pointer is read again after every advance, so the test relies on the tween changing this
    // same filter object and not replacing it.
    const auto* glow = window.loadingSprite()->filter();
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->color, 0x000000u);
    EXPECT_EQ(glow->alpha, 1.0);

    // An expected blur at a time in seconds since the start of the test's clock.
    struct Moment {
        double at;
        double blur;
    };
    // Ease in-out from 0 to 5 in 3 s, then back, for ever.
    const Moment moments[] = {{0, 0}, {1.5, 2.5}, {3, 5}, {3.75, 5 * runtime::Transitions::easeInOut(0.75)},
                              {4.5, 2.5}, {6, 0}, {7.5, 2.5}};
    runtime::Bitmap still;
    runtime::Bitmap glowing;
    auto& renderer = shell.app.app().renderer();
    double now = 0;
    for (const auto& moment : moments) {
        // Frames in between need not be drawn.
        renderer.stop();
        // Only the difference to the previous moment is advanced, as the times in the table are
        // absolute. The first moment is 0 and needs no frame.
        if (moment.at > now) shell.app.advance(moment.at - now);
        // The main list arrives once the image repository is ready, at a moment that depends on
        // the decoding threads; it is not part of what is compared here.
        if (window.list()) window.list()->setVisible(false);
        renderer.start();
        now = moment.at;
        // The way back mirrors the way up. At 3.75 s a quarter of the return is over, which is the
        // same blur as at three quarters of the rise, hence 5 * easeInOut(0.75) in the table.
        EXPECT_NEAR(glow->blurX, moment.blur, 1e-6) << "at " << moment.at;
        EXPECT_NEAR(glow->blurY, moment.blur, 1e-6) << "at " << moment.at;
        // One picture is taken with no blur and one at the peak of 5, where the glow reaches
        // furthest.
        if (moment.at == 0) still = shell.app.renderToBitmap();
        if (moment.at == 3) glowing = shell.app.renderToBitmap();
    }

    // The glow changes pixels next to the text and nowhere else.
    auto around = window.loadingSprite()->getBounds(nullptr);
    // How far the glow may reach beyond the loading screen's bounds. A maximum blur of 5 gives 2 *
    // 5 + 2 = 12 pixels on each side.
    const double margin = 2 * MainWindow::LOADING_GLOW_MAX_BLUR + 2;
    int changedNear = 0;
    int changedFar = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (still.getPixel(x, y) == glowing.getPixel(x, y)) continue;
            const bool near = x >= around.x - margin && x <= around.x + around.width + margin &&
                              y >= around.y - margin && y <= around.y + around.height + margin;
            // Both operands are int variables, so the conditional yields the chosen variable
            // itself and the increment changes that counter.
            ++(near ? changedNear : changedFar);
        }
    }
    // Without this lower limit the test would also pass if no glow were drawn, since two equal
    // pictures have no changed pixels far away either.
    EXPECT_GT(changedNear, 100);
    EXPECT_EQ(changedFar, 0);
}

TEST_F(MainWindowTest, ThePushZoomsTheNewScreenInAndTheListAway) {
    auto screen = std::make_shared<TestScreen>();
    ASSERT_TRUE(window().showScreen(screen));
    // The last child is drawn on top, so the new screen fades in over the list.
    EXPECT_EQ(window().getChildAt(window().numChildren() - 1), screen.get());
    EXPECT_EQ(screen->explicitWidth(), W);
    EXPECT_EQ(screen->explicitHeight(), H);
    EXPECT_TRUE(window().inTransition());
    // The stack takes the new screen as soon as the request is accepted, not when the movement
    // ends.
    EXPECT_EQ(window().displayStack().back(), screen);
    // The new screen starts too large and fully transparent while the list still fills the stage.
    // Neither takes touches until the transition is over.
    expectPlaced(*screen, {1.2, 0});
    expectPlaced(*list, {1, 1});
    EXPECT_FALSE(screen->touchable());
    EXPECT_FALSE(list->touchable());

    // Half of the one-second transition. Both screens are midway between their end values: 1.2 to
    // 1 gives 1.1, and 1 to 0.8 gives 0.9.
    shell.app.advance(0.5);
    expectPlaced(*screen, {1.1, 0.5});
    expectPlaced(*list, {0.9, 0.5});
    EXPECT_TRUE(window().inTransition());

    shell.app.advance(0.5 + LAST_FRAME);
    expectPlaced(*screen, {1, 1});
    expectPlaced(*list, {0.8, 0});
    EXPECT_FALSE(window().inTransition());
    EXPECT_TRUE(screen->touchable());
    // A covered screen is hidden but stays a child of the window and keeps its place in the stack,
    // ready for the way back.
    EXPECT_FALSE(list->visible());
    EXPECT_EQ(list->hides, 1);
    EXPECT_EQ(list->parent(), &window());
    EXPECT_EQ(window().displayStack().size(), 2u);
}

TEST_F(MainWindowTest, ThePopZoomsTheScreenAwayAndTheListBackIn) {
    auto screen = push();
    // The list has been shown before, so only the increase caused by the pop is checked.
    const int listShows = list->shows;
    ASSERT_TRUE(window().hideScreen());
    EXPECT_TRUE(window().inTransition());
    // The popped screen leaves the stack at once, although it stays on the stage until it has
    // faded out.
    EXPECT_EQ(window().displayStack().size(), 1u);
    expectPlaced(*screen, {1, 1});
    // The list starts from exactly where the push left it, and it is made visible and told of its
    // showing before it moves.
    expectPlaced(*list, {0.8, 0});
    EXPECT_TRUE(list->visible());
    EXPECT_EQ(list->shows, listShows + 1);
    EXPECT_FALSE(screen->touchable());
    EXPECT_FALSE(list->touchable());

    shell.app.advance(0.5);
    expectPlaced(*screen, {1.1, 0.5});
    expectPlaced(*list, {0.9, 0.5});

    shell.app.advance(0.5 + LAST_FRAME);
    expectPlaced(*list, {1, 1});
    EXPECT_TRUE(list->touchable());
    EXPECT_FALSE(window().inTransition());
    EXPECT_EQ(screen->parent(), nullptr);
    // The window disposes the popped screen at the end of the transition. The test's own shared
    // pointer keeps the object alive for this check.
    EXPECT_TRUE(screen->isDisposed());
}

TEST_F(MainWindowTest, RequestsDuringATransitionAreIgnored) {
    auto first = std::make_shared<TestScreen>();
    ASSERT_TRUE(window().showScreen(first));
    shell.app.advance(0.5);
    auto second = std::make_shared<TestScreen>();
    EXPECT_FALSE(window().showScreen(second));
    EXPECT_FALSE(window().hideScreen());
    // This call reports nothing, so the unchanged stack size below shows that it was ignored.
    window().hidePhotoView(true);
    // A refused screen is not attached to the window, so the same object can be offered again
    // later.
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(window().displayStack().size(), 2u);

    shell.app.advance(0.5 + LAST_FRAME);
    EXPECT_TRUE(window().hideScreen());
    shell.app.advance(0.5);
    EXPECT_FALSE(window().showScreen(second));
    EXPECT_FALSE(window().hideScreen());
    // Disposal waits for the end of the movement, even when other requests arrive in between.
    EXPECT_FALSE(first->isDisposed());
    shell.app.advance(0.5 + LAST_FRAME);
    EXPECT_TRUE(first->isDisposed());
}

// A screen disposed while it moves (it closed itself, a logout took it) stops its tween; the
// transition still ends, and the window takes the next request.
TEST_F(MainWindowTest, ATransitionEndsWhenAMovingScreenIsDisposed) {
    for (bool pop : {false, true}) {
        SCOPED_TRACE(pop ? "pop" : "push");
        // With a pop, this screen is the top one zooming away; with a push, it is the one being
        // covered. Either way it is moving when it is disposed.
        auto first = push();
        if (pop) {
            ASSERT_TRUE(window().hideScreen());
        } else {
            ASSERT_TRUE(window().showScreen(std::make_shared<TestScreen>()));
        }
        shell.app.advance(0.5);
        first->dispose();
        shell.app.advance(0.5 + LAST_FRAME);
        EXPECT_FALSE(window().inTransition());
        // Touch is switched off during a transition, so an ending that was missed would leave the
        // top screen dead to input.
        EXPECT_TRUE(window().displayStack().back()->touchable());
        if (pop) {
            EXPECT_EQ(first->parent(), nullptr);
        }
        EXPECT_TRUE(window().showScreen(std::make_shared<TestScreen>()));
        shell.app.advance(1 + LAST_FRAME);
        // Goes back to the list from whatever is stacked, so the second pass of the loop starts
        // with a single entry like the first.
        window().hidePhotoView(true);
        shell.app.advance(1 + LAST_FRAME);
        ASSERT_EQ(window().displayStack().size(), 1u);
    }
}

TEST_F(MainWindowTest, NothingIsPoppedBelowTheListAndNothingPushedWithoutIt) {
    EXPECT_FALSE(window().hideScreen());
    // The refusal holds with the optional argument as well as without it.
    EXPECT_FALSE(window().hideScreen(true));
    EXPECT_EQ(window().displayStack().size(), 1u);
    EXPECT_FALSE(window().inTransition());

    // No frame yet, so the image repository's ready report, which builds the list, cannot have come.
    ShellFixture early;
    early.start(false);
    ASSERT_EQ(early.window().list(), nullptr);
    EXPECT_FALSE(early.window().showScreen(std::make_shared<TestScreen>()));
    EXPECT_FALSE(early.window().inTransition());
}

TEST_F(MainWindowTest, ReturningToTheListFromThreeScreens) {
    auto first = push();
    auto second = push();
    auto third = push();
    EXPECT_FALSE(first->visible());
    EXPECT_FALSE(second->visible());

    window().hidePhotoView(true);
    // The screens between go at once; only the top one and the list move.
    EXPECT_TRUE(first->isDisposed());
    EXPECT_TRUE(second->isDisposed());
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(second->parent(), nullptr);
    ASSERT_EQ(window().displayStack().size(), 1u);
    EXPECT_EQ(window().displayStack().front(), list);
    // The top screen has left the stack but remains a child until it has zoomed away.
    EXPECT_EQ(third->parent(), &window());
    EXPECT_TRUE(list->visible());

    shell.app.advance(0.5);
    expectPlaced(*third, {1.1, 0.5});
    expectPlaced(*list, {0.9, 0.5});
    shell.app.advance(0.5 + LAST_FRAME);
    EXPECT_TRUE(third->isDisposed());
    expectPlaced(*list, {1, 1});
    EXPECT_TRUE(list->touchable());
    // Background, loading screen, list.
    EXPECT_EQ(window().numChildren(), 3);
}

TEST_F(MainWindowTest, TheBackKeyIsKeptFromTheAppOnlyWhileAScreenIsAboveTheList) {
    auto screen = push();
    shell.app.keyBack();
    EXPECT_TRUE(shell.app.app().isActive());

    // Leaves only the list on the stack before the key is pressed again.
    window().hideScreen();
    shell.app.advance(1 + LAST_FRAME);
    shell.app.keyBack();
    // Its default action: the app goes to the background.
    EXPECT_FALSE(shell.app.app().isActive());
}

TEST_F(MainWindowTest, TheListGoesAboveTheLoadingScreen) {
    // Background, loading screen, list and pushed screens lie in this order from the bottom up, so
    // the list at index 2 covers the loading screen at index 1.
    EXPECT_EQ(window().getChildIndex(list.get()), window().getChildIndex(window().loadingSprite().get()) + 1);
    EXPECT_EQ(window().displayStack().front(), list);
    auto screen = push();
    EXPECT_EQ(window().getChildIndex(screen.get()), window().getChildIndex(list.get()) + 1);
}

// The photo-stream screen's large negative stays off the list's first frame and comes soon after.
TEST(MainWindowUsers, TheLargeNegativeIsDrawnAfterTheListsFirstFrame) {
    ShellFixture shell;
    shell.start(false);
    ASSERT_TRUE(shell.framesUntil([] { return ImageRepository::instance().isReady(); }));
    auto& images = ImageRepository::instance();
    EXPECT_TRUE(images.stripNegativeBackgroundTexture.has_value());
    // Checked on the very frame in which the repository became ready; any extra frame before this
    // line could let the large picture arrive.
    EXPECT_FALSE(images.userViewNegativeBackgrounTexture.has_value());
    shell.app.advance(0.5);
    ASSERT_TRUE(images.userViewNegativeBackgrounTexture.has_value());
    EXPECT_TRUE(images.userViewNegativeBackgrounTexture->texture);
}

TEST(MainWindowUsers, SavedUsersAreLoadedWhenTheImagesAreReady) {
    ShellFixture shell;
    auto ana = std::make_shared<User>();
    ana->loadUserBasicData("17", "ana", "Ana", std::nullopt, "http://127.0.0.1:9/ana.jpg", std::nullopt);
    {
        UserData saved(shell.database);
        // Users are stored as the text of one JSON array, with one record per user.
        saved.usersJSON = nlohmann::json::array({ana->toJSON()}).dump();
        saved.save();
    }
    // No frame yet: the fixed pictures cannot have arrived.
    shell.start(false);
    EXPECT_TRUE(shell.window().users.empty());
    ASSERT_TRUE(shell.framesUntil([] { return ImageRepository::instance().isReady(); }));
    ASSERT_EQ(shell.window().users.size(), 1u);
    EXPECT_EQ(shell.window().users[0]->userName, "ana");
    EXPECT_TRUE(ImageRepository::instance().stripNegativeBackgroundTexture.has_value());

    // Written back in the window's order.
    auto bob = std::make_shared<User>();
    bob->loadUserBasicData("5", "bob", std::nullopt, std::nullopt, "http://127.0.0.1:9/bob.jpg", std::nullopt);
    shell.window().users.push_back(bob);
    shell.window().saveUsersToUserData();
    // A second object on the same database reads what was really stored, not what the app holds in
    // memory.
    UserData reread(shell.database);
    ASSERT_TRUE(reread.usersJSON);
    auto records = nlohmann::json::parse(*reread.usersJSON);
    ASSERT_EQ(records.size(), 2u);
    // Ana's record has been read from the database, turned into a User and written again, and must
    // come out unchanged. Id 17 stays ahead of 5, so the records are not sorted by id.
    EXPECT_EQ(records[0], ana->toJSON());
    EXPECT_EQ(records[1], bob->toJSON());
}

}  // namespace
}  // namespace halvane
