/*
 * Checks what the photo cells, the stream cells and the nine-photo pages of the lists show, and
 * what they hold on to, as their data changes. A view goes onto the headless stage at a fixed
 * square size and is validated, then gets a photo, stream or page; pictures arrive over loopback
 * while runUntil works through the tasks, so the tests look both before and after that wait.
 * Textures and name labels are borrowed from shared repositories, which is why reuse, clearing and
 * disposal are tested as closely as appearance.
 */
#include "ListsFixture.h"
#include "graphics/UserNameLabelsRepository.h"
#include "lists/PhotosListNinePhotosItem.h"
#include "lists/PhotosListNinePhotosItemView.h"
#include "lists/PhotosListPhotoItemView.h"
#include "lists/PhotosListPhotoStreamItemView.h"
#include "lists/PlayVideoButton.h"

#include <numbers>

namespace halvane::test {
namespace {

class PhotoItemViewsTest : public ListsTest {
protected:
    // The view joins the stage before it is sized and validated, so its first layout is done by
    // the time a test loads data. Photo cells built with (false, true) are strip cells, those with
    // (true, false) large ones.
    template <class View, class... Args>
    std::shared_ptr<View> addView(int side, Args... args) {
        auto view = stage->addChild(std::make_shared<View>(args...));
        view->setExplicitSize(side, side);
        view->validate();
        return view;
    }
    // A picture without a texture counts as not in use, so this can be polled while a load is
    // still under way.
    bool inUse(const std::shared_ptr<VisualPhoto>& visual) const {
        return visual->bitmapTexture() && visual->bitmapTexture()->isInUse();
    }
};

TEST_F(PhotoItemViewsTest, StripCellShowsTheThumbnailAndFramesOnlyNewPhotos) {
    auto cell = addView<PhotosListPhotoItemView>(136, false, true);
    auto fresh = photo(1);
    fresh->isNew = true;
    cell->loadPhoto(fresh);
    // No task has run since loadPhoto, so the picture cannot be there yet: the placeholder shows
    // and the frame waits for the photo it surrounds.
    EXPECT_TRUE(cell->loading()->visible());
    EXPECT_FALSE(cell->newPhotoIndicator()->visible());
    ASSERT_TRUE(runUntil(tasks, [&] { return cell->thumbnail()->visible(); }));
    EXPECT_FALSE(cell->loading()->visible());
    EXPECT_TRUE(cell->newPhotoIndicator()->visible());
    EXPECT_FALSE(cell->standard()->visible());
    EXPECT_FALSE(cell->standard()->photoURL());  // strips load the thumbnail only
    // One white pixel around the photo, past the texture's transparent margin.
    EXPECT_DOUBLE_EQ(cell->newPhotoIndicator()->x(), -2);
    // Two units past the cell on either side: 136 + 2 × 2 = 140, from -2 to 138.
    EXPECT_DOUBLE_EQ(cell->newPhotoIndicator()->quadWidth(), 140);

    // A reused cell must drop the frame of the photo it showed before.
    cell->loadPhoto(photo(2));
    ASSERT_TRUE(runUntil(tasks, [&] { return cell->thumbnail()->visible(); }));
    EXPECT_FALSE(cell->newPhotoIndicator()->visible());

    // The texture is kept here so its in-use mark can still be read after clear(), which has to
    // release it for other pictures.
    auto shown = cell->thumbnail()->bitmapTexture();
    cell->clear();
    EXPECT_FALSE(shown->isInUse());
    EXPECT_FALSE(cell->loading()->visible());
    EXPECT_FALSE(cell->thumbnail()->visible());
    EXPECT_FALSE(cell->playImage()->visible());
    EXPECT_FALSE(cell->newPhotoIndicator()->visible());
}

TEST_F(PhotoItemViewsTest, VideosCarryAMarkerInStripsAndAPlayButtonInLargeCells) {
    auto small = addView<PhotosListPhotoItemView>(136, false, true);
    auto large = addView<PhotosListPhotoItemView>(540, true, false);
    auto video = photo(1, 1.4e12, true);
    small->loadPhoto(video);
    large->loadPhoto(video);
    stage->validate();
    ASSERT_TRUE(small->playImage()->visible());
    // Truncated to whole units: 0.15 × 136 = 20.4 gives 20, which puts the marker at x = 116 in
    // the top right corner.
    EXPECT_EQ(small->playImage()->width(), static_cast<int>(0.15 * 136));
    EXPECT_DOUBLE_EQ(small->playImage()->x(), 136 - small->playImage()->width());
    EXPECT_DOUBLE_EQ(small->playImage()->y(), 0);
    ASSERT_TRUE(large->playButton()->visible());
    const double buttonWidth = large->playButton()->width(), buttonHeight = large->playButton()->height();
    // 0.3 × 540 = 162, so centring gives x = 270 - 81 = 189; the position is truncated to a whole
    // number as well.
    EXPECT_EQ(buttonWidth, static_cast<int>(0.3 * 540));
    EXPECT_DOUBLE_EQ(large->playButton()->x(), static_cast<int>(270 - buttonWidth / 2));
    EXPECT_DOUBLE_EQ(large->playButton()->y(), static_cast<int>(270 - buttonHeight / 2));
    EXPECT_DOUBLE_EQ(large->playButton()->alpha(), 0.9);
    EXPECT_TRUE(large->playButton()->getChildByName(PlayVideoButton::IMAGE_NAME));
    EXPECT_FALSE(large->newPhotoIndicator());

    // The same cells now get a photo that is no video; both markers must go at once, without
    // waiting for its pictures.
    small->loadPhoto(photo(2));
    large->loadPhoto(photo(2));
    EXPECT_FALSE(small->playImage()->visible());
    EXPECT_FALSE(large->playButton()->visible());
}

TEST_F(PhotoItemViewsTest, LargeCellWaitsForTheStandardRenditionUnderItsProgressBar) {
    auto large = addView<PhotosListPhotoItemView>(540, true, false);
    auto slow = photo(1);
    slow->isNew = true;
    slow->standardResolution = PhotoImage{host.url("/other-error"), 612, 612};
    large->loadPhoto(slow);
    // The standard picture is visible before it has a texture, so its arrival is read from inUse()
    // further down and not from visible().
    EXPECT_TRUE(large->standard()->visible());
    // The thumbnail does load, yet it stays hidden: a large cell keeps its progress bar until the
    // standard rendition is there.
    ASSERT_TRUE(runUntil(tasks, [&] { return inUse(large->thumbnail()); }));
    settle();
    EXPECT_TRUE(large->loading()->visible());
    EXPECT_FALSE(large->thumbnail()->visible());

    auto fine = photo(2);
    // Loading another photo into the waiting cell must recover from the rendition that never came.
    large->loadPhoto(fine);
    ASSERT_TRUE(runUntil(tasks, [&] { return inUse(large->standard()); }));
    EXPECT_FALSE(large->loading()->visible());
    EXPECT_FALSE(large->thumbnail()->visible());
}

TEST_F(PhotoItemViewsTest, AServersPicturesGoToThePoolOfTheCellShowingThem) {
    // Sizes as a Mastodon server sends them: a 320 × 400 preview, a 640 × 800 original and a
    // 400 × 400 profile picture.
    auto posted = [&](int n) {
        // Starts from the fixture's photo and swaps in renditions that are taller than wide, so
        // that squaring them has a visible effect.
        auto made = photo(n);
        made->thumbnail = PhotoImage{host.image(320, 400, n, 0x3366CC, "jpg"), 320, 400};
        made->standardResolution = PhotoImage{host.image(640, 800, n, 0xCC6633, "jpg"), 640, 800};
        return made;
    };
    auto strip = addView<PhotosListPhotoItemView>(136, false, true);
    auto large = addView<PhotosListPhotoItemView>(540, true, false);
    auto stream = addView<PhotosListPhotoStreamItemView>(136, false);
    auto poster = std::make_shared<TestUser>();
    poster->loadUserBasicData("p", "p", std::nullopt, std::nullopt, host.image(400, 400, 2, 0x777777, "jpg"), std::nullopt);
    strip->loadPhoto(posted(1));
    large->loadPhoto(posted(2));
    stream->loadPhotoStream(poster);
    ASSERT_TRUE(runUntil(tasks, [&] {
        return inUse(strip->thumbnail()) && inUse(large->thumbnail()) && inUse(large->standard()) &&
               inUse(stream->profilePicture());
    }));
    auto& r = repository();
    // Finds the pool item that holds the visual's texture by comparing pointers; null means the
    // picture went to another pool.
    auto slotIn = [](const auto& pool, const std::shared_ptr<VisualPhoto>& visual) -> const ImageRepositoryItem* {
        for (const auto& item : pool) {
            if (item->bitmapTexture == visual->bitmapTexture()) return item.get();
        }
        return nullptr;
    };
    const ImageRepositoryItem* thumbnail = slotIn(r.smallBitmaps(), strip->thumbnail());
    const ImageRepositoryItem* profilePicture = slotIn(r.smallBitmaps(), stream->profilePicture());
    const ImageRepositoryItem* standard = slotIn(r.largeBitmaps(), large->standard());
    ASSERT_TRUE(thumbnail && profilePicture && standard);
    EXPECT_TRUE(slotIn(r.smallBitmaps(), large->thumbnail()));
    // Two thumbnails and the profile picture share the small pool, and the one standard rendition
    // sits in the large pool.
    EXPECT_EQ(r.smallBitmaps().size(), 3u);
    EXPECT_EQ(r.largeBitmaps().size(), 1u);
    // Squares: the preview's centre and the profile picture scaled to the small side, the whole original.
    for (const ImageRepositoryItem* small : {thumbnail, profilePicture}) {
        EXPECT_EQ(small->bitmapData.width(), r.smallBitmapMaxSize + 2);
        EXPECT_EQ(small->bitmapData.height(), r.smallBitmapMaxSize + 2);
    }
    // The longer side of the 640 × 800 original sets the square; as in the small pool, the bitmap
    // is 2 larger each way.
    EXPECT_EQ(standard->bitmapData.width(), 800 + 2);
    EXPECT_EQ(standard->bitmapData.height(), 800 + 2);
}

TEST_F(PhotoItemViewsTest, StreamCellNamesUsersAndTagsAlongItsRightEdge) {
    auto cell = addView<PhotosListPhotoStreamItemView>(136, false);
    auto tag = std::make_shared<TestTag>("sunset");
    cell->loadPhotoStream(tag);
    stage->validate();
    ASSERT_TRUE(cell->nameLabel());
    EXPECT_EQ(cell->nameLabel()->getText(), "#sunset");
    // A tag has no profile picture to load.
    EXPECT_FALSE(cell->profilePicture()->photoURL());
    EXPECT_NEAR(cell->nameLabel()->rotation(), -std::numbers::pi / 2, 1e-12);
    // The plate covers the cell's right edge over its full height.
    auto plate = cell->nameLabelBackground();
    ASSERT_TRUE(plate);
    const runtime::Rectangle onCell = plate->getBounds(cell.get());
    // The plate reaches one unit beyond the cell at the right, top and bottom: from -1 to 137 over
    // a height of 136.
    EXPECT_NEAR(onCell.right(), 136 + 1, 1e-9);
    EXPECT_NEAR(onCell.top(), -1, 1e-9);
    EXPECT_NEAR(onCell.bottom(), 136 + 1, 1e-9);
    // Laid out again at the same size: the repository's plate of that size again.
    auto texture = std::dynamic_pointer_cast<runtime::Image>(plate)->texture();
    const std::size_t plates = repository().stripNegativeUserNameBackgrounds.size();
    // The size has not changed, so the layout must be forced. Making a new plate each time would
    // let the repository's collection grow with every layout.
    cell->invalidateSize();
    cell->validate();
    EXPECT_EQ(std::dynamic_pointer_cast<runtime::Image>(cell->nameLabelBackground())->texture(), texture);
    EXPECT_EQ(repository().stripNegativeUserNameBackgrounds.size(), plates);

    auto large = addView<PhotosListPhotoStreamItemView>(540, true);
    large->loadPhotoStream(user("anna", 1));
    stage->validate();
    EXPECT_EQ(large->nameLabel()->getText(), "anna");
    EXPECT_TRUE(large->profilePicture()->photoURL());
}

TEST_F(PhotoItemViewsTest, ANameLabelTakenByAnotherStripStaysWithItWhenTheFirstGoes) {
    // One bitmap label serves every strip of its name: the main list's strip takes it back while a
    // covering screen's strip still holds it, and that screen is disposed afterwards.
    auto covering = addView<PhotosListPhotoStreamItemView>(136, false);
    covering->loadPhotoStream(user("anna", 1));
    auto main = addView<PhotosListPhotoStreamItemView>(136, false);
    // A second user object with the same name, so the two strips share the label without sharing a
    // stream.
    main->loadPhotoStream(user("anna", 1));
    stage->validate();
    auto label = main->nameLabel();
    ASSERT_TRUE(label);
    // The covering strip still points at the label although it is now a child of the main strip,
    // so a pointer alone does not show who holds it.
    ASSERT_EQ(label, covering->nameLabel());
    ASSERT_TRUE(main->contains(label.get()));

    // Disposal may give back the label only if it is still this strip's child; otherwise the main
    // strip would lose its name.
    covering->dispose();
    EXPECT_TRUE(main->contains(label.get()));
    main->clear();
    EXPECT_FALSE(main->contains(label.get()));
    // When the strip that really holds the label clears, the label returns to the repository,
    // which is its parent while idle.
    EXPECT_EQ(label->parent(), &UserNameLabelsRepository::instance());
}

TEST_F(PhotoItemViewsTest, ProfilePictureArrivesWithTheBasicDataOfTheUserStillShown) {
    auto cell = addView<PhotosListPhotoStreamItemView>(136, false);
    auto later = std::make_shared<TestUser>();
    // Only the id is known so far, as for a user whose basic data is still to come.
    later->id = "later";
    cell->loadPhotoStream(later);
    EXPECT_FALSE(cell->profilePicture()->photoURL());
    later->loadUserBasicData("later", "later", std::nullopt, std::nullopt, host.image(150, 150, 1), std::nullopt);
    // The URL is there as soon as loadUserBasicData returns; no frame or task has to run first.
    EXPECT_EQ(cell->profilePicture()->photoURL(), host.image(150, 150, 1));

    auto movedOn = std::make_shared<TestUser>();
    cell->loadPhotoStream(movedOn);
    // The cell moves on before the first user's data arrives. That late arrival must not replace
    // the picture of the user now shown.
    cell->loadPhotoStream(user("other", 0));
    const auto shown = cell->profilePicture()->photoURL();
    movedOn->loadUserBasicData("m", "m", std::nullopt, std::nullopt, host.image(150, 150, 2), std::nullopt);
    EXPECT_EQ(cell->profilePicture()->photoURL(), shown);

    // Clearing gives the name label back to the repository.
    auto label = cell->nameLabel();
    cell->clear();
    EXPECT_FALSE(cell->nameLabel());
    EXPECT_NE(label->parent(), cell.get());
}

// The grid's sizes are static and shared by all views. Tests that count on a 640 wide grid set it
// themselves, and ListsTest::SetUp puts back 540 × 960 before each test.
class NinePhotosItemViewTest : public PhotoItemViewsTest {};

TEST_F(NinePhotosItemViewTest, CellsFillTheStageWidth) {
    struct Case {
        double stageWidth;
        int size, distance, index;
        double x, y;
    };
    // Three cells and four gaps make up the width: 3 × 192 + 4 × 16 = 640. Index 4 is column 1,
    // row 1, at 16 + 208 = 224; index 8 is at 16 + 2 × 208 = 432. For 750 the whole-number sizes
    // add up to 747, and index 2 is at 18 + 2 × 243 = 504 in the top row.
    for (const Case& c : std::vector<Case>{{640, 192, 16, 4, 224, 224}, {640, 192, 16, 8, 432, 432}, {750, 225, 18, 2, 504, 18}}) {
        PhotosListNinePhotosItemView::initializeSizes(c.stageWidth, 1000);
        EXPECT_EQ(PhotosListNinePhotosItemView::photoItemSize(), c.size);
        EXPECT_EQ(PhotosListNinePhotosItemView::distanceBetweenPhotos(), c.distance);
        EXPECT_EQ(PhotosListNinePhotosItemView::getBoundsOfIndex(c.index), (runtime::Rectangle{c.x, c.y, double(c.size), double(c.size)}));
    }
}

TEST_F(NinePhotosItemViewTest, PagesShowTheirPhotosAndTheLoadingImageInTheFirstFreeCell) {
    PhotosListNinePhotosItemView::initializeSizes(640, 1000);
    auto view = addView<PhotosListNinePhotosItemView>(640);
    auto stream = user("s", 23);
    // Pages count from 0 with nine photos each, so page 2 starts at photo 18 and holds 18 to 22 of
    // the 23. Cell 5 is the first free one.
    auto page = std::make_shared<PhotosListNinePhotosItem>(stream, 2);
    page->showLoadingImage = true;
    view->setData(std::any(page));
    EXPECT_EQ(view->photosCount(), 5);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(view->photoItems()[k]->photo, stream->getPhotos()[18 + k]) << k;
    EXPECT_FALSE(view->photoItems()[5]->photo);
    ASSERT_TRUE(view->loadingImage()->visible());
    EXPECT_DOUBLE_EQ(view->loadingImage()->x(), PhotosListNinePhotosItemView::getBoundsOfIndex(5).x);
    EXPECT_DOUBLE_EQ(view->loadingImage()->y(), PhotosListNinePhotosItemView::getBoundsOfIndex(5).y);
    page->showLoadingImage = false;
    // The flag is a plain field; update() is what makes the view read it again.
    page->update();
    EXPECT_FALSE(view->loadingImage()->visible());

    // Page 3 would start at photo 27, past the end, so the loading image takes cell 0 at the
    // margin of 16.
    auto past = std::make_shared<PhotosListNinePhotosItem>(stream, 3);
    past->showLoadingImage = true;
    view->setData(std::any(past));
    EXPECT_EQ(view->photosCount(), 0);
    EXPECT_TRUE(view->loadingImage()->visible());
    EXPECT_DOUBLE_EQ(view->loadingImage()->x(), 16);
    // The page shown before is let go.
    EXPECT_FALSE(page->hasEventListener(PhotosListNinePhotosItem::UPDATE));

    auto full = std::make_shared<PhotosListNinePhotosItem>(stream, 0);
    full->showLoadingImage = true;
    view->setData(std::any(full));
    // Nine photos leave no free cell, so the loading image stays hidden although the page asks for
    // it.
    EXPECT_FALSE(view->loadingImage()->visible());
    for (const auto& cell : view->photoItems()) {
        // Cells of a page are built without a new-photo frame but with the small video marker.
        EXPECT_FALSE(cell->newPhotoIndicator());
        EXPECT_TRUE(cell->playImage());
    }

    // Data that is not a page is ignored, and the view keeps the page it had.
    view->setData(std::any(std::string("Loading")));
    EXPECT_EQ(view->ninePhotosItem(), full);
}

// Two renderers may show one page for a moment (a list rebinding them): the one that lets go of
// it leaves the other listening, and a view that is gone is never called.
TEST_F(NinePhotosItemViewTest, APageUpdatesEveryViewStillShowingIt) {
    PhotosListNinePhotosItemView::initializeSizes(640, 1000);
    auto stream = user("s", 20);
    // Page 2 of 20 photos holds two, 18 and 19; each photo added below raises the count by one.
    auto page = std::make_shared<PhotosListNinePhotosItem>(stream, 2);
    auto leaving = addView<PhotosListNinePhotosItemView>(640);
    auto staying = addView<PhotosListNinePhotosItemView>(640);
    leaving->setData(std::any(page));
    staying->setData(std::any(page));
    // Taking another page ends this view's listening to the first one, and must not end that of
    // the other view.
    leaving->setData(std::any(std::make_shared<PhotosListNinePhotosItem>(stream, 0)));
    stream->addPhoto(photo(20));
    page->update();
    EXPECT_EQ(staying->photosCount(), 3);

    {
        auto dropped = std::make_shared<PhotosListNinePhotosItemView>();
        stage->addChild(dropped);
        dropped->setData(std::any(page));
        // The stage lets go here and the local pointer ends with the block, so the view is gone
        // before the next update although it never took another page.
        stage->removeChild(dropped.get());
    }
    stream->addPhoto(photo(21));
    page->update();
    EXPECT_EQ(staying->photosCount(), 4);
}

TEST_F(NinePhotosItemViewTest, PointsFindThePhotoOfTheirCell) {
    PhotosListNinePhotosItemView::initializeSizes(640, 1000);
    auto view = addView<PhotosListNinePhotosItemView>(640);
    auto stream = user("s", 15);
    // Page 1 of 15 photos fills cells 0 to 5 with photos 9 to 14. Cell 0 spans 16 to 208 and the
    // next column starts at 224, which puts x = 8 in the margin and x = 215 in the gap.
    view->setData(std::any(std::make_shared<PhotosListNinePhotosItem>(stream, 1)));
    EXPECT_EQ(view->getPhotoAtPoint({20, 20}), stream->getPhotos()[9]);
    EXPECT_EQ(view->getPhotoAtPoint({8, 100}), nullptr);    // margin
    EXPECT_EQ(view->getPhotoAtPoint({215, 100}), nullptr);  // gap
    EXPECT_EQ(view->getPhotoAtPoint({300, 500}), nullptr);  // cell 7: photo 16 does not exist
}

}  // namespace
}  // namespace halvane::test
