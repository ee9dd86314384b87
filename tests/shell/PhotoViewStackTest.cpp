// The photo-stream screens on the window's screen stack: a strip's tap opens one at its photo,
// screens stack, back pops one, and holding back returns to the main list from any depth.
#include "PhotoStreamView/PhotoOverlay.h"
#include "PhotoStreamView/PhotoStreamView.h"
#include "graphics/ImageRepository.h"
#include "model/Photo.h"
#include "model/User.h"
#include "shell/ShellFixture.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

using test::ShellFixture;

// A user whose photos need nothing of the service (their images fail at once on a closed port).
std::shared_ptr<User> userWithPhotos(const std::string& id, int count) {
    auto user = std::make_shared<User>();
    user->loadUserBasicData(id, "user" + id, std::nullopt, std::nullopt, "http://127.0.0.1:9/p.jpg", std::nullopt);
    for (int n = 0; n < count; ++n) {
        auto photo = std::make_shared<Photo>();
        photo->id = std::to_string(1000 - n) + "_" + id;
        photo->userID = id;
        photo->createdTime = 1.4e12 - n * 60000.0;
        photo->standardResolution = PhotoImage{"http://127.0.0.1:9/" + photo->id + ".jpg", 612, 612};
        photo->thumbnail = photo->standardResolution;
        photo->loadedChangingData = true;
        user->addPhoto(photo);
    }
    user->loadedPhotos = user->wasLoaded = user->noMorePhotos = true;
    return user;
}

class PhotoViewStackTest : public testing::Test {
protected:
    void SetUp() override {
        shell.start();
        ASSERT_TRUE(shell.framesUntil([this] { return window().displayStack().size() == 1; }));
    }
    MainWindow& window() { return shell.window(); }
    PhotoStreamView& top() { return dynamic_cast<PhotoStreamView&>(*window().displayStack().back()); }
    void waitTransition() { shell.app.advance(MainWindow::PHOTO_VIEW_TRANSITION_TIME + test::TestApp::FRAME_TIME); }

    ShellFixture shell;
    std::shared_ptr<User> ana = userWithPhotos("17", 5);
    std::shared_ptr<User> bob = userWithPhotos("18", 5);
};

TEST_F(PhotoViewStackTest, AStripTapOpensTheAccountAtItsPhotoAndScreensStack) {
    const auto third = ana->getPhotos()[2];
    window().onStripClick(ana, third);
    ASSERT_EQ(window().displayStack().size(), 2u);
    EXPECT_EQ(top().photoStream(), ana);
    EXPECT_EQ(top().photoOverlay()->photo(), third);
    // A second tap during the transition is ignored.
    window().onStripClick(bob);
    EXPECT_EQ(window().displayStack().size(), 2u);
    waitTransition();

    // The stream cell opens page 0.
    window().onStripClick(bob);
    ASSERT_EQ(window().displayStack().size(), 3u);
    EXPECT_EQ(top().visiblePageIndex(), 0);
    waitTransition();
    auto& covered = dynamic_cast<PhotoStreamView&>(*window().displayStack()[1]);
    EXPECT_FALSE(covered.visible());
    EXPECT_FALSE(covered.backButton()->enabled());

    // Back pops one: the screen below comes back with its back button working.
    shell.app.keyBack();
    waitTransition();
    ASSERT_EQ(window().displayStack().size(), 2u);
    EXPECT_EQ(&top(), &covered);
    EXPECT_TRUE(covered.visible());
    EXPECT_TRUE(covered.backButton()->enabled());
    EXPECT_EQ(covered.photoOverlay()->photo(), third);
}

TEST_F(PhotoViewStackTest, HoldingBackReturnsToTheMainListFromAnyDepth) {
    window().showUserView(ana);
    waitTransition();
    window().showUserView(bob, bob->getPhotos()[1]);
    waitTransition();
    std::weak_ptr<runtime::DisplayObjectContainer> middle = window().displayStack()[1];
    ASSERT_EQ(window().displayStack().size(), 3u);

    const auto& button = *top().backButton();
    const auto centre = button.localToGlobal({button.width() / 2, button.height() / 2});
    shell.app.press(centre.x, centre.y);
    shell.app.advance(BackButton::LONG_PRESS_MS / 1000 + test::TestApp::FRAME_TIME);
    // The middle screen goes at once; the top one zooms away.
    ASSERT_EQ(window().displayStack().size(), 1u);
    EXPECT_TRUE(middle.expired());
    shell.app.release(centre.x, centre.y);
    waitTransition();
    EXPECT_EQ(window().displayStack().front(), window().list());
    EXPECT_EQ(window().numChildren(), 3);  // background, loading screen, list
    EXPECT_TRUE(window().list()->visible());
}

}  // namespace
}  // namespace halvane
