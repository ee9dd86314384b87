// The main list of strips against the stand-in service over loopback HTTP, on the headless app's
// software renderer: the followed accounts with their photos from the service, scrolled by touch.
// Writes build/<preset>/screenshots/main-list-*.png for people to look at.
#include "service/InstagramFixture.h"

#include "controls/ScrollingManager.h"
#include "graphics/ImageRepository.h"
#include "graphics/UserNameLabelsRepository.h"
#include "lists/MainWindowUsersListTitleItemView.h"
#include "lists/PhotoStreamsList.h"
#include "lists/PhotoStreamsListItemRenderer.h"
#include "lists/PhotosListNinePhotosItemView.h"
#include "model/PhotoStreamEvent.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "support/TestApp.h"
#include "service/v1/WireRecords.h"

#include <algorithm>

namespace halvane::test {
namespace {

class MainListServiceTest : public InstagramTest {
protected:
    void SetUp() override {
        InstagramTest::SetUp();
        logInWithStoredToken();
        Constants::initSizeConstants(540, 960);
        PhotosListNinePhotosItemView::initializeSizes(540, 960);
        ImageRepository::initInstance({fx.http, fx.tasks, 540, 960});
        ASSERT_TRUE(fx.runUntil([] { return ImageRepository::instance().isReady(); }));
        ImageRepository::instance().buildNegativeBackgroundTexture();
        UserNameLabelsRepository::initInstance(stage());
        UserNameLabelsRepository::instance().resize();

        auto background = stage().addChild(std::make_shared<runtime::Quad>(540, 960));
        background->setVertexColor(0, 0xFFFFFF);
        background->setVertexColor(1, 0xCCCCCC);
        background->setVertexColor(2, 0xCCCCCC);
        background->setVertexColor(3, 0x999999);
        list = stage().addChild(std::make_shared<PhotoStreamsList>());
        MainWindowUsersListTitleItemView::Host host;
        host.window = &window;
        host.isLoading = [] { return false; };
        host.isLoggedIn = [] { return Instagram::instance().isLoggedIn(); };
        list->init([host] { return std::make_shared<MainWindowUsersListTitleItemView>(host); });
        // Each turn of the event loop is one frame of the app.
        fx.addPump([this] { app.nextFrame(); });
    }
    void TearDown() override {
        stage().removeChildren(0, -1, true);
        UserNameLabelsRepository::resetInstance();
        ImageRepository::resetInstance();
        InstagramTest::TearDown();
    }
    runtime::Stage& stage() { return app.stage(); }

    // The followed accounts with their first page of photos, newest activity first. Photos posted
    // in the last two days count as new, as after an absence.
    std::vector<std::shared_ptr<User>> loadFollowedUsers() {
        auto follows = run([](auto onComplete, auto onError) {
            Instagram::instance().loadUserFollows(std::move(onComplete), std::move(onError));
        });
        std::vector<std::shared_ptr<User>> users;
        const double twoDaysAgo = double(fx.service.nowSeconds()) * 1000 - 2 * 86400e3;
        for (const auto& record : follows->data["data"]) {
            auto user = std::make_shared<User>();
            user->loadUserBasicData(v1::accountFrom(record));
            user->newestLocalPhotoCreatedTime = twoDaysAgo;
            user->loadPhotos();
            users.push_back(user);
        }
        EXPECT_TRUE(fx.runUntil([&] {
            return std::all_of(users.begin(), users.end(), [](auto& u) { return u->wasLoaded || u->isPrivate; });
        }));
        std::stable_sort(users.begin(), users.end(), [](auto& a, auto& b) { return User::compareUsersChronologically(a, b) < 0; });
        return users;
    }
    bool imagesSettled() {
        const auto& repository = ImageRepository::instance();
        return repository.loaders().empty() && repository.decodingCount() == 0;
    }
    void settle() {
        fx.runUntil([&] { return imagesSettled() && !list->isScrolling() && !ScrollingManager::isScrolling(); });
        for (int i = 0; i < 5; ++i) app.nextFrame();
    }
    void screenshot(const std::string& name) {
        const auto folder = std::filesystem::path(HALVANE_ASSETS_DIR).parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(app.screenshot(folder / ("main-list-" + name + ".png")));
    }
    PhotoStreamsListItemRenderer* firstStripRow() {
        for (auto* renderer : list->activeItemRenderers()) {
            if (renderer->index() == 1) return renderer;
        }
        return nullptr;
    }

    TestApp app{540, 960};
    runtime::EventDispatcher window;
    std::shared_ptr<PhotoStreamsList> list;
};

TEST_F(MainListServiceTest, StripsOfTheFollowedAccountsScrollAndPage) {
    auto users = loadFollowedUsers();
    ASSERT_GE(users.size(), 6u);
    list->loadUsers(users);
    settle();
    screenshot("start");
    EXPECT_EQ(list->stripCount(), int(users.size()));
    auto* row = firstStripRow();
    ASSERT_TRUE(row);
    const auto& strip = row->photoStreamItemView()->negative()->photosList();
    EXPECT_EQ(strip->photoStream, users.front());
    EXPECT_GE(strip->activeItemRenderers().size(), 3u);

    // A vertical fling: the list moves on after the finger lifts, then comes to rest.
    app.drag({270, 850}, {270, 250}, 6);
    EXPECT_TRUE(list->isScrolling());
    settle();
    EXPECT_GT(list->verticalScrollPosition(), 600);
    EXPECT_FALSE(ScrollingManager::isMainListScrolling());
    screenshot("after-fling");

    // Back to the top, then the first strip dragged to its end: the next page arrives.
    list->setVerticalScrollPosition(0);
    settle();
    row = firstStripRow();
    ASSERT_TRUE(row);
    auto stream = users.front();
    const int before = stream->getPhotoCount();
    bool completed = false;
    auto subscription = stream->addEventListener(PhotoStreamEvent::LOAD_PHOTOS_COMPLETE, [&] { completed = true; });
    const double y = row->y() + Constants::STRIP_HEIGHT * 0.5 + 30;
    for (int i = 0; i < 12 && !completed && !stream->noMorePhotos; ++i) {
        app.drag({500, y}, {60, y + 44}, 8);
        settle();
        // A page asked for arrives in the network's time, not the frames'.
        if (stream->isFetchingMorePhotos()) fx.runUntil([&] { return !stream->isFetchingMorePhotos(); });
    }
    EXPECT_TRUE(completed || stream->noMorePhotos);
    EXPECT_GT(stream->getPhotoCount(), before);
    settle();
    screenshot("strip-end");

    // What the end of a refresh does: the strips anew at the same vertical position.
    list->setVerticalScrollPosition(300);
    settle();
    list->loadUsers(users);
    settle();
    EXPECT_EQ(list->verticalScrollPosition(), 300);
    screenshot("reloaded");
    EXPECT_TRUE(app.uncaughtErrors().empty());
}

}  // namespace
}  // namespace halvane::test
