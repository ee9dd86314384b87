// The whole app with its pictures kept in the data folder, against the stand-in over loopback:
// a second start shows the strips' pictures without asking for them, a start with the service gone
// still has them, and a photo the service deleted leaves the disk with all its pictures.
// Writes build/<preset>/screenshots/picture-cache-offline.png for people to look at.
#include "support/RefreshApp.h"
#include "support/TreeQueries.h"

#include "controls/VisualPhoto.h"
#include "graphics/ImageRepository.h"
#include "lists/PhotoStreamsList.h"
#include "model/Photo.h"
#include "model/User.h"
#include "runtime/store/DiskCache.h"
#include "runtime/Application.h"
#include "runtime/display/Stage.h"
#include "runtime/render/Renderer.h"
#include "shell/MainWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace halvane::test {
namespace {

namespace fs = std::filesystem;

// The photos of the strips in view, as the list shows them.
std::vector<VisualPhoto*> photosInView(RefreshApp& t) {
    std::vector<VisualPhoto*> shown;
    const double width = t.app.stage().stageWidth(), height = t.app.stage().stageHeight();
    for (auto* photo : findAllOfType<VisualPhoto>(t.app.stage())) {
        if (!isEffectivelyVisible(*photo)) continue;
        const auto center = centerOnStage(*photo);
        if (center.x < 0 || center.y < 0 || center.x > width || center.y > height) continue;
        shown.push_back(photo);
    }
    return shown;
}

bool allShowPictures(const std::vector<VisualPhoto*>& photos) {
    return std::all_of(photos.begin(), photos.end(), [](VisualPhoto* p) { return p->bitmapTexture() != nullptr; });
}

// Frames until every photo in view shows its picture or nothing is under way any more.
void untilPicturesSettled(RefreshApp& t) {
    t.framesUntil([&] { return allShowPictures(photosInView(t)) && t.imageCache->pending() == 0; },
                  std::chrono::seconds(10));
    t.untilIdle();
    t.framesUntil([&] { return t.imageCache->pending() == 0; });
}

int pictureRequests(const RefreshApp& t) { return int(t.requests("/media/.*\\.jpg").size()); }

TEST(PictureCacheE2E, TheStripsPicturesComeFromTheDiskAfterARestartAlsoWithTheServiceGone) {
    RefreshApp t;
    t.keepPictures();
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    untilPicturesSettled(t);
    const auto firstShown = photosInView(t);
    ASSERT_GE(firstShown.size(), 3u);
    ASSERT_TRUE(allShowPictures(firstShown));
    ASSERT_GT(pictureRequests(t), 0);

    // A second start: the same strips, their pictures read from the disk.
    t.stop();
    t.service.clearRequestLog();
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    untilPicturesSettled(t);
    EXPECT_TRUE(allShowPictures(photosInView(t)));
    EXPECT_EQ(pictureRequests(t), 0);

    // A start with the service gone. The list is given the saved users, as an offline start is to
    // show them; their pictures are all on the disk.
    t.stop();
    t.service.stop();
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    ASSERT_FALSE(t.users().empty());
    auto list = std::dynamic_pointer_cast<PhotoStreamsList>(t.window().list());
    ASSERT_TRUE(list);
    list->loadUsers(t.users());
    untilPicturesSettled(t);
    const auto offline = photosInView(t);
    EXPECT_GE(offline.size(), 3u);
    EXPECT_TRUE(allShowPictures(offline));
    // The harness's application stays active across starts, so no activation starts the renderer.
    t.app.app().renderer().start();
    t.app.nextFrame();
    const auto folder = fs::path(HALVANE_ASSETS_DIR).parent_path() / "screenshots";
    fs::create_directories(folder);
    EXPECT_TRUE(t.app.screenshot(folder / "picture-cache-offline.png"));
}

TEST(PictureCacheE2E, APhotoTheServiceDeletedLeavesTheDiskWithAllItsPictures) {
    RefreshApp t;
    t.keepPictures();
    t.start();
    ASSERT_TRUE(t.untilRefreshEnded(0));
    untilPicturesSettled(t);

    // A photo whose thumbnail the strips showed, so it is on the disk.
    std::shared_ptr<User> owner;
    std::shared_ptr<Photo> photo;
    for (const auto& user : t.users()) {
        for (const auto& candidate : user->getPhotos()) {
            if (!photo && candidate->thumbnail &&
                fs::exists(t.imageCache->folder() / runtime::DiskCache::fileNameFor(candidate->thumbnail->url))) {
                owner = user;
                photo = candidate;
            }
        }
    }
    ASSERT_TRUE(photo);
    const std::string thumbnail = photo->thumbnail->url;
    ASSERT_TRUE(t.service.deleteMedia(photo->id));

    // Its large picture is asked for (the photo is opened): the service refuses it.
    auto& images = ImageRepository::instance();
    images.getImageWithUrl(photo->standardResolution->url, [](auto&, auto&) {});
    ASSERT_TRUE(t.framesUntil([&] { return images.loaders().empty() && images.decodingCount() == 0; }));
    t.untilIdle();
    t.framesUntil([&] { return t.imageCache->pending() == 0; });
    const auto& left = owner->getPhotos();
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), [&](auto& p) { return p->id == photo->id; }));
    EXPECT_FALSE(fs::exists(t.imageCache->folder() / runtime::DiskCache::fileNameFor(thumbnail)));
}

}  // namespace
}  // namespace halvane::test
