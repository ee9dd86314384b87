/*
 * Loads images into photo controls and checks what is shown, which texture is in use and which
 * downloads remain. An image the repository already holds appears at once, while others arrive as
 * the tasks run, so those tests wait with runUntil or settle. Downloads of the slow address are
 * held back by a gate until a test opens it, which gives a fixed point at which to cancel or
 * measure. Letting go of an image, by clearing it or by destroying the control, frees its texture
 * for reuse.
 */
#include "controls/VisualPhoto.h"

#include "graphics/ImageFixtures.h"
#include "runtime/display/Stage.h"
#include "support/StageHarness.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

using test::runUntil;

class VisualPhotoTest : public test::ImageRepositoryFixture {
protected:
    std::shared_ptr<VisualPhoto> addPhoto(bool showProgress = false) {
        auto photo = stage->addChild(std::make_shared<VisualPhoto>(showProgress));
        photo->setExplicitSize(200, 100);
        loads += photo->addEventListener(VisualPhoto::PHOTO_LOADED, [this] { ++loaded; });
        return photo;
    }

    std::shared_ptr<runtime::Stage> stage = test::makeStage(540, 960);
    int loaded = 0;
    runtime::SubscriptionBag loads;
};

TEST_F(VisualPhotoTest, HeldImageShowsInsideTheRequestAndFillsTheControl) {
    const std::string url = host.image(150, 150);
    // Fetched beforehand, so the repository holds the image and loadPhotoFromURL completes before
    // it returns.
    auto texture = fetch(url);
    ASSERT_TRUE(texture);
    auto photo = addPhoto();
    photo->loadPhotoFromURL(url);
    EXPECT_EQ(loaded, 1);
    ASSERT_TRUE(photo->image());
    EXPECT_EQ(photo->bitmapTexture(), texture);
    EXPECT_TRUE(texture->isInUse());
    EXPECT_EQ(photo->image()->quadWidth(), 200);
    EXPECT_EQ(photo->image()->quadHeight(), 100);

    // The same address again: released and taken again, still in use.
    photo->loadPhotoFromURL(url);
    EXPECT_EQ(loaded, 2);
    EXPECT_TRUE(texture->isInUse());
    EXPECT_EQ(photo->numChildren(), 1);

    photo->clearImage();
    EXPECT_FALSE(photo->image());
    EXPECT_FALSE(texture->isInUse());
    EXPECT_EQ(photo->photoURL(), url);
}

// A control that goes away without being disposed (its renderer dropped with its list) gives its
// slot back to the pool.
TEST_F(VisualPhotoTest, ADroppedControlLetsGoOfItsImage) {
    const std::string url = host.image(150, 150);
    auto texture = fetch(url);
    ASSERT_TRUE(texture);
    {
        auto photo = addPhoto();
        photo->loadPhotoFromURL(url);
        ASSERT_TRUE(texture->isInUse());
        // Removed without disposal; the end of the block drops the last reference, and destruction
        // alone must free the texture.
        stage->removeChild(photo.get());
    }
    EXPECT_FALSE(texture->isInUse());
}

TEST_F(VisualPhotoTest, ArrivingImageIsShownAndAnotherRequestCancelsTheAwaitedDownload) {
    auto photo = addPhoto();
    photo->loadPhotoFromURL(host.url("/slow.png"));
    // The size is tested first because loaders()[0] may not exist yet. Waiting for some bytes
    // makes sure the download is under way when it is replaced.
    ASSERT_TRUE(runUntil(tasks, [&] { return repository().loaders().size() == 1 && repository().loaders()[0]->bytesLoaded() > 0; }));
    const std::string other = host.image(120, 120);
    photo->loadPhotoFromURL(other);
    ASSERT_EQ(repository().loaders().size(), 1u);
    EXPECT_EQ(repository().loaders()[0]->url(), other);
    ASSERT_TRUE(runUntil(tasks, [&] { return loaded == 1; }));
    // Opened after the new image has arrived: the cancelled download must not replace it or be
    // counted.
    host.slowGate.open();
    settle();
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(photo->photoURL(), other);
    ASSERT_TRUE(photo->bitmapTexture());
    EXPECT_TRUE(photo->bitmapTexture()->isInUse());
}

// The same address asked for by two controls: the first letting go cancels nothing the second
// waits for; the one that waits letting go does cancel it.
TEST_F(VisualPhotoTest, ADownloadStopsOnlyWhenNobodyWaitsForIt) {
    auto first = addPhoto();
    auto second = addPhoto();
    const std::string url = host.url("/slow.png");
    first->loadPhotoFromURL(url);
    second->loadPhotoFromURL(url);
    first->clearImage();
    // Two requests for one address share one download, and it survives first letting go.
    ASSERT_EQ(repository().loaders().size(), 1u);
    host.slowGate.open();
    ASSERT_TRUE(runUntil(tasks, [&] { return second->image() != nullptr; }));
    EXPECT_FALSE(first->image());
    EXPECT_EQ(loaded, 1);

    const std::string other = host.image(90, 90, 7);
    first->loadPhotoFromURL(other);
    second->loadPhotoFromURL(other);
    // Now the control that asked last lets go, and that ends the download although first asked for
    // it too. Neither reports a load.
    second->clearImage();
    EXPECT_TRUE(repository().loaders().empty());
    first->clearImage();
    settle();
    EXPECT_EQ(loaded, 1);
}

TEST_F(VisualPhotoTest, ProgressBarFollowsTheDownloadAlongTheBottomEdge) {
    auto photo = addPhoto(true);
    stage->validate();
    photo->loadPhotoFromURL(host.url("/slow.png"));
    const auto& bar = photo->progressBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->visible());
    EXPECT_EQ(bar->quadWidth(), 0);
    EXPECT_FALSE(bar->smoothing());
    ASSERT_TRUE(runUntil(tasks, [&] { return bar->quadWidth() > 0; }));
    // The gate is still shut, so the download is listed. A quarter of the bytes would make the bar
    // 200 / 4 = 50 wide; at height 1 it sits at 100 - 1 = 99.
    const auto& download = *repository().loaders()[0];
    EXPECT_DOUBLE_EQ(bar->quadWidth(), 200.0 * download.bytesLoaded() / download.bytesTotal());
    EXPECT_DOUBLE_EQ(bar->quadHeight(), 1);
    EXPECT_DOUBLE_EQ(bar->y(), 99);

    host.slowGate.open();
    ASSERT_TRUE(runUntil(tasks, [&] { return loaded == 1; }));
    EXPECT_FALSE(bar->visible());
    // The image goes directly beneath the bar in the child order, so the bar would be drawn over
    // it.
    EXPECT_EQ(photo->getChildIndex(photo->image().get()), photo->getChildIndex(bar.get()) - 1);
}

TEST_F(VisualPhotoTest, ClearedPhotoFreesItsSlotForTheNextImage) {
    auto photo = addPhoto();
    // Every other slot of the small pool is held by someone else.
    std::vector<std::string> others;
    // One image fewer than the pool has slots, all kept in use, leaves a single slot for the
    // photo.
    for (int i = 0; i < repository().maxNumberOfSmallBitmaps - 1; ++i) others.push_back(host.image(32, 32, i));
    auto held = fetchAllInUse(others);
    ASSERT_TRUE(std::all_of(held.begin(), held.end(), [](auto& t) { return bool(t); }));
    photo->loadPhotoFromURL(host.image(32, 32, 500));
    ASSERT_TRUE(runUntil(tasks, [&] { return loaded == 1; }));
    auto shown = photo->bitmapTexture();
    photo->clearImage();
    // The same texture object comes back, which shows that the new image took the slot clearImage
    // gave up.
    EXPECT_EQ(fetch(host.image(32, 32, 501)), shown);
}

TEST_F(VisualPhotoTest, DisposedPhotoIgnoresLateAnswers) {
    auto photo = addPhoto(true);
    photo->loadPhotoFromURL(host.image(64, 64));
    photo->removeFromParent(true);
    // With the test's own reference gone too, a late answer would meet a destroyed control.
    photo.reset();
    settle();
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(repository().loaders().empty());
}

}  // namespace
}  // namespace halvane
