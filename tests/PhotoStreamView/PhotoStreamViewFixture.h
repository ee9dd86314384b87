#pragma once

// The photo-stream screen on a headless app (540 × 960 unless a test asks for another size) against the stand-in service over loopback:
// the image repository, the drawn film textures, the video player's front and a window stand-in
// that records what the screen asks of the screen stack.

#include "service/InstagramFixture.h"

#include "PhotoStreamView/PhotoStreamView.h"
#include "lists/WindowNavigator.h"
#include "controls/MessageBox.h"
#include "controls/ScrollingManager.h"
#include "graphics/ImageRepository.h"
#include "graphics/UserNameLabelsRepository.h"
#include "lists/PhotosListNinePhotosItemView.h"
#include "model/Photo.h"
#include "model/Tag.h"
#include "model/User.h"
#include "model/UsersAndTagsCache.h"
#include "runtime/Application.h"
#include "runtime/display/Stage.h"
#include "support/FakeVideoService.h"
#include "support/TestApp.h"
#include "video/VideoControl.h"

#include <memory>
#include <string>
#include <vector>

namespace halvane::test {

// Records the screen stack's operations instead of running them.
class RecordingNavigator : public WindowNavigator {
public:
    RecordingNavigator() { setInstance(this); }
    ~RecordingNavigator() override {
        if (instance() == this) setInstance(nullptr);
    }
    void showUserView(const std::shared_ptr<PhotoStream>& user, const std::shared_ptr<Photo>&) override {
        shownStreams.push_back(user);
    }
    void hidePhotoView(bool returnToMainWindow) override { hides.push_back(returnToMainWindow); }
    void showSearchView() override {}
    void hideSearchView() override {}
    void showUsersAndTagsView(const std::shared_ptr<Control>&, const std::vector<std::string>&,
                              const std::vector<std::string>&) override {}
    void hideUsersAndTagsView(bool) override {}
    bool inTransition() const override { return false; }
    const std::vector<std::shared_ptr<User>>& followedUsers() const override { return users; }

    std::vector<std::shared_ptr<PhotoStream>> shownStreams;
    std::vector<bool> hides;
    std::vector<std::shared_ptr<User>> users;
};

template <int Width, int Height>
class PhotoStreamViewTestAt : public InstagramTest {
protected:
    static constexpr int W = Width;
    static constexpr int H = Height;

    void SetUp() override {
        InstagramTest::SetUp();
        logInWithStoredToken();
        Constants::initSizeConstants(W, H);
        PhotosListNinePhotosItemView::initializeSizes(W, H);
        UsersAndTagsCache::initInstance();
        ImageRepository::initInstance({fx.http, fx.tasks, W, H});
        ASSERT_TRUE(fx.runUntil([] { return ImageRepository::instance().isReady(); }));
        ImageRepository::instance().buildNegativeBackgroundTexture();
        UserNameLabelsRepository::initInstance(stage());
        UserNameLabelsRepository::instance().resize();
        // A device without video unless a test makes it available.
        auto videoService = std::make_unique<FakeVideoService>(false);
        videoDevice = videoService.get();
        app.app().setVideoService(std::move(videoService));
        VideoControl::initInstance(app.app());
        MessageBox::setStage(std::static_pointer_cast<runtime::Stage>(stage().shared_from_this()));
        PhotoStreamView::viewsCount = PhotoStreamView::nineViewUsagesCount = PhotoStreamView::videoViewsCount = 0;
        // Each turn of the event loop is one frame of the app.
        fx.addPump([this] { app.nextFrame(); });
    }
    void TearDown() override {
        view.reset();
        stage().removeChildren(0, -1, true);
        MessageBox::setStage(nullptr);
        VideoControl::resetInstance();
        UserNameLabelsRepository::resetInstance();
        ImageRepository::resetInstance();
        UsersAndTagsCache::resetInstance();
        InstagramTest::TearDown();
    }
    runtime::Stage& stage() { return app.stage(); }
    FakeVideoService* videoDevice = nullptr;

    // A followed account that is not private, with its first page of photos.
    std::shared_ptr<User> followedUser() {
        auto follows = run([](auto onComplete, auto onError) {
            Instagram::instance().loadUserFollows(std::move(onComplete), std::move(onError));
        });
        const auto info = fx.service.seedInfo();
        for (const auto& record : follows->data["data"]) {
            auto user = UsersAndTagsCache::instance().getUserByBasicData(
                record.value("id", ""), record.value("username", ""), record.value("profile_picture", ""));
            if (user->id == info.privateFollowedId) continue;
            user->loadPhotos();
            if (!fx.runUntil([&] { return user->wasLoaded; }) || user->getPhotoCount() < 12) continue;
            return user;
        }
        ADD_FAILURE() << "no followed account with photos";
        return nullptr;
    }
    // A user known by id only, as a mention or a search would give it.
    std::shared_ptr<User> userWithID(const std::string& id) {
        return UsersAndTagsCache::instance().getUserByBasicData(id, "", "");
    }

    // A new screen on the stage, sized and showing the stream.
    std::shared_ptr<PhotoStreamView> open(const std::shared_ptr<PhotoStream>& stream,
                                          const std::shared_ptr<Photo>& photo = nullptr) {
        view = std::make_shared<PhotoStreamView>(app.juggler(), app.app().timers());
        stage().addChild(view);
        view->setExplicitSize(W, H);
        view->showUser(stream, photo);
        app.nextFrame();
        return view;
    }
    // Frames covering the time (animations end on the frame after their last).
    void advance(double seconds) { app.advance(seconds + TestApp::FRAME_TIME); }
    // Until the network is quiet: the requests of the overlays answered.
    void settle() {
        fx.runUntil([] { return Instagram::instance().requestsInFlight() == 0; });
        app.nextFrame();
    }

    TestApp app{W, H};
    RecordingNavigator navigator;
    std::shared_ptr<PhotoStreamView> view;
};

using PhotoStreamViewTest = PhotoStreamViewTestAt<540, 960>;

}  // namespace halvane::test
