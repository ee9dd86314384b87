/*
 * Pages through a stream and checks that each large photo stays matched to its own image while the
 * image repository refills a limited pool of slots. One helper goes from each bound cell to the
 * texture it draws and on to the slot owning that texture; the other compares the pixels of the
 * slots with their addresses. The first test lets loading and decoding finish after its page
 * turns, the second delays the images so that answers arrive while other pages are in view. Both
 * end at rest on the first photo, where late work would show.
 */
#include "PhotoStreamView/PhotoStreamViewFixture.h"

#include "PhotoStreamView/PhotoOverlay.h"
#include "lists/PhotosListItemRenderer.h"
#include "lists/PhotosListPhotoItemView.h"

#include <map>

namespace halvane::test {
namespace {

class PhotoStreamViewImagesTest : public PhotoStreamViewTest {
protected:
    // Every large cell that shows an image shows its own photo's, from a slot holding that address.
    void expectEveryCellShowsItsOwnPhoto(const std::string& when) {
        const auto& pool = ImageRepository::instance().largeBitmaps();
        for (auto* bound : view->photosList()->activeItemRenderers()) {
            auto* renderer = dynamic_cast<PhotosListItemRenderer*>(bound);
            ASSERT_TRUE(renderer);
            const auto photo = renderer->data().get<Photo>();
            const auto& cell = renderer->photoItemView();
            // A cell that is still without an image passes: a photo may be missing for a while,
            // but it may not be the wrong one.
            if (!photo || !cell || !cell->standard()->image()) continue;
            EXPECT_EQ(cell->photo, photo) << when;
            EXPECT_EQ(cell->standard()->photoURL(), photo->standardResolution->url) << when;
            // The slot behind what is drawn, not the one the control believes it holds.
            const auto& drawn = cell->standard()->image()->texture();
            const auto slot = std::find_if(pool.begin(), pool.end(), [&](const auto& item) {
                return item->bitmapTexture && item->bitmapTexture->texture() == drawn;
            });
            // A fatal assertion leaves only this helper, so the calling test goes on with its next
            // page.
            ASSERT_NE(slot, pool.end()) << when;
            EXPECT_TRUE((*slot)->bitmapTexture->isInUse()) << when;
            EXPECT_EQ((*slot)->url, photo->standardResolution->url) << when << " index " << renderer->index();
        }
    }
    // Different addresses hold different pictures: bytes meant for one never fill another's slot.
    void expectNoTwoAddressesShareAPicture(const std::string& when) {
        std::map<std::string, std::string> urlOfPicture;
        for (const auto& item : ImageRepository::instance().largeBitmaps()) {
            if (item->url.empty()) continue;
            const auto* pixels = reinterpret_cast<const char*>(item->bitmapData.data());
            std::string picture(pixels, item->bitmapData.bytes());
            // An existing entry keeps its first address, so a later slot with equal bytes is
            // compared with that one. Two slots holding the same address pass.
            auto [at, fresh] = urlOfPicture.emplace(std::move(picture), item->url);
            if (!fresh) {
                EXPECT_EQ(at->second, item->url) << when;
            }
        }
    }
    void quiet() {
        fx.runUntil([] {
            const auto& repository = ImageRepository::instance();
            return repository.loaders().empty() && repository.decodingCount() == 0;
        });
        app.nextFrame();
    }
};

TEST_F(PhotoStreamViewImagesTest, PagingAndStayingKeepEachLargePhotoOnItsPage) {
    auto user = followedUser();
    ASSERT_TRUE(user);
    open(user, user->getPhotos()[0]);
    const int pages = int(user->getPhotoCount());
    // Page 0 belongs to the stream itself, so photo i is on page i + 1 and the last page equals
    // the photo count.
    for (int page = 1; page <= pages; ++page) {
        view->currentList()->setHorizontalScrollPosition(page * W);
        app.nextFrame();
        quiet();
        expectEveryCellShowsItsOwnPhoto("forward " + std::to_string(page));
    }
    for (int page = pages; page >= 1; --page) {
        view->currentList()->setHorizontalScrollPosition(page * W);
        app.nextFrame();
        // Checked before the wait as well, when a reused cell could still show the photo of the
        // page it came from.
        expectEveryCellShowsItsOwnPhoto("back, early " + std::to_string(page));
        quiet();
        expectEveryCellShowsItsOwnPhoto("back " + std::to_string(page));
    }
    for (int second = 0; second < 20; ++second) {
        advance(1);
        quiet();
        expectEveryCellShowsItsOwnPhoto("still " + std::to_string(second));
        EXPECT_EQ(view->photoOverlay()->photo(), user->getPhotos()[0]);
    }
}

TEST_F(PhotoStreamViewImagesTest, SlowImagesArrivingAfterQuickPagingLandOnTheirOwnPages) {
    auto user = followedUser();
    ASSERT_TRUE(user);
    fx.service.addFault(fault("/media/.*standard.*", photoservice::FaultKind::None, 150));
    open(user, user->getPhotos()[0]);
    const int pages = int(user->getPhotoCount());
    for (int page = 1; page <= pages; ++page) {
        view->currentList()->setHorizontalScrollPosition(page * W);
        advance(0.05);
        expectEveryCellShowsItsOwnPhoto("forward " + std::to_string(page));
    }
    for (int page = pages; page >= 1; --page) {
        view->currentList()->setHorizontalScrollPosition(page * W);
        advance(0.05);
        expectEveryCellShowsItsOwnPhoto("back " + std::to_string(page));
        expectNoTwoAddressesShareAPicture("back " + std::to_string(page));
    }
    for (int tenth = 0; tenth < 100; ++tenth) {
        advance(0.1);
        // The predicate never holds, so the loop keeps turning for the full 20 ms and delayed
        // answers can come in; advancing the app's frames alone would not wait for them.
        fx.runUntil([] { return false; }, std::chrono::milliseconds(20));
        expectEveryCellShowsItsOwnPhoto("still " + std::to_string(tenth));
        expectNoTwoAddressesShareAPicture("still " + std::to_string(tenth));
    }
}

}  // namespace
}  // namespace halvane::test
