/*
 * Checks the horizontal row of one stream's photos, then the strip, Negative, that frames such a
 * row. The row's items are the stream itself, then photos or pages of nine, with a loading cell or
 * page while a fetch runs, so photo i sits at item i + 1 when there are no pages. TestUser counts
 * requests and answers when a test calls deliver or fail, which lets a test look at the row
 * between asking and answering. Flags shared through ScrollingManager decide whether a row may
 * start to scroll and whether a tap counts.
 */
#include "lists/PhotosList.h"

#include "ListsFixture.h"
#include "lists/Negative.h"
#include "lists/PhotosListClickEvent.h"
#include "lists/PhotosListItemRenderer.h"
#include "lists/PhotosListNinePhotosItem.h"
#include "lists/PhotosListPhotoItemView.h"
#include "app/Constants.h"

namespace halvane::test {
namespace {

class PhotosListTest : public ListsTest {
protected:
    // A strip-sized row, 540 × 160, or a large list as wide as the stage.
    std::shared_ptr<PhotosList> addList(bool large = false, bool nine = false) {
        auto made = stage->addChild(std::make_shared<PhotosList>(large, nine));
        if (large) {
            made->resize(540, 540);
        } else {
            made->resize(540, 160);
            // The gap a strip gives its row at this stage size: 192 * 0.04, cut to 7.
            made->layout().setGap(7);
        }
        clicks += made->addEventListener<PhotosListClickEvent>(PhotosListClickEvent::CLICK, [this](PhotosListClickEvent& e) {
            clicked.push_back(e.photo);
        });
        return made;
    }
    // Items: "S" the stream, photo positions in the stream ("p3"), pages ("page 2"), "L" loading.
    std::vector<std::string> shape(const PhotosList& list) const {
        std::vector<std::string> result;
        // Numbers are places in the stream at the time of the call: once two photos are filed at
        // the front, the former p0 prints as p2. A photo the stream no longer holds prints as one
        // past its last.
        const auto& streamPhotos = list.photoStream->getPhotos();
        for (const auto& item : list.items()->items()) {
            if (item.get<PhotoStream>()) {
                result.push_back("S");
            } else if (auto p = item.get<Photo>()) {
                auto at = std::find(streamPhotos.begin(), streamPhotos.end(), p);
                result.push_back("p" + std::to_string(at - streamPhotos.begin()));
            } else if (auto page = item.get<PhotosListNinePhotosItem>()) {
                result.push_back("page " + std::to_string(page->index));
            } else {
                result.push_back(item.text() == "Loading" ? "L" : "?");
            }
        }
        return result;
    }
    static std::vector<std::string> pages(int count) {
        std::vector<std::string> result{"S"};
        for (int i = 0; i < count; ++i) result.push_back("page " + std::to_string(i));
        return result;
    }
    std::shared_ptr<TestUser> unloadedUser(int photoCount) {
        auto made = user("fresh", photoCount);
        made->loadedPhotos = false;
        return made;
    }

    runtime::SubscriptionBag clicks;
    std::vector<std::shared_ptr<Photo>> clicked;
};

using Shape = std::vector<std::string>;

TEST_F(PhotosListTest, UnloadedStreamShowsItsLoadingCellAndAsksForPhotos) {
    auto list = addList();
    auto stream = unloadedUser(0);
    list->loadPhotoStream(stream);
    EXPECT_EQ(shape(*list), (Shape{"S", "L"}));
    EXPECT_EQ(stream->requests, 1);
    EXPECT_TRUE(list->isLoadingPhotos());

    stream->deliver(photos(0, 3));
    EXPECT_EQ(shape(*list), (Shape{"S", "p0", "p1", "p2"}));
    EXPECT_FALSE(list->isLoadingPhotos());
}

TEST_F(PhotosListTest, FetchedPhotosGoAfterThoseShown) {
    auto list = addList();
    auto stream = user("twenty", 20);
    list->loadPhotoStream(stream);
    EXPECT_EQ(stream->requests, 0);
    list->fetchMorePhotos();
    // The stream cell, 20 photos and the loading cell make 22. The answer drops the loading cell
    // and adds 20 photos, so 41.
    ASSERT_EQ(list->items()->length(), 22);
    stream->deliver(photos(20, 20));
    ASSERT_EQ(list->items()->length(), 41);
    for (int i = 20; i < 40; ++i) {
        EXPECT_EQ(list->items()->getItemAt(i + 1).get<Photo>(), stream->getPhotos()[i]) << i;
    }
}

TEST_F(PhotosListTest, ReachingTheEndFetchesOnceAndFailureAllowsAnotherTry) {
    auto list = addList();
    auto stream = user("ten", 10);
    list->loadPhotoStream(stream);
    stage->validate();
    list->setHorizontalScrollPosition(100);
    EXPECT_EQ(stream->requests, 0);
    list->setHorizontalScrollPosition(list->maxHorizontalScrollPosition());
    EXPECT_EQ(stream->requests, 1);
    EXPECT_EQ(shape(*list).back(), "L");
    // Still fetching: the end again asks nothing more.
    stage->validate();
    list->setHorizontalScrollPosition(list->maxHorizontalScrollPosition());
    EXPECT_EQ(stream->requests, 1);

    stream->fail();
    // The loading cell is gone, leaving the stream cell and 10 photos. The list no longer counts
    // as fetching, so the next arrival at the end may ask again.
    EXPECT_EQ(list->items()->length(), 11);
    EXPECT_FALSE(list->isLoadingPhotos());
    stage->validate();
    // Leaves the end first, so that the next line is a real move to it.
    list->setHorizontalScrollPosition(0);
    list->setHorizontalScrollPosition(list->maxHorizontalScrollPosition());
    EXPECT_EQ(stream->requests, 2);

    // A stream that has no more shows no loading cell, however far the row goes.
    stream->deliver({});
    ASSERT_TRUE(stream->noMorePhotos);
    stage->validate();
    list->setHorizontalScrollPosition(0);
    list->setHorizontalScrollPosition(list->maxHorizontalScrollPosition());
    EXPECT_EQ(stream->requests, 2);
    EXPECT_NE(shape(*list).back(), "L");
}

TEST_F(PhotosListTest, RowThatFitsFetchesNothingByScrolling) {
    auto list = addList();
    auto stream = user("two", 2);
    list->loadPhotoStream(stream);
    stage->validate();
    // Three square cells of 160 and two gaps of 7 take 494 of the 540, so the row cannot move.
    // Position 0 is then also the end, and setting it must not count as reaching it.
    EXPECT_EQ(list->maxHorizontalScrollPosition(), 0);
    list->setHorizontalScrollPosition(0);
    EXPECT_EQ(stream->requests, 0);
}

TEST_F(PhotosListTest, NineViewPagesAndTheirLoadingPage) {
    auto list = addList(true, true);
    auto eighteen = user("eighteen", 18);
    list->loadPhotoStream(eighteen);
    EXPECT_EQ(shape(*list), pages(2));
    // 18 photos fill two pages exactly, so the loading image needs a page of its own, and
    // addedPageForLoadingImage() tells so. The 5 photos that arrive go on that page: 23 photos,
    // three pages.
    list->fetchMorePhotos();
    EXPECT_EQ(shape(*list), (Shape{"S", "page 0", "page 1", "page 2"}));
    EXPECT_TRUE(list->addedPageForLoadingImage());
    EXPECT_TRUE(list->items()->getItemAt(3).get<PhotosListNinePhotosItem>()->showLoadingImage);
    eighteen->deliver(photos(18, 5));
    EXPECT_EQ(shape(*list), pages(3));
    EXPECT_FALSE(list->items()->getItemAt(3).get<PhotosListNinePhotosItem>()->showLoadingImage);

    auto fourteen = user("fourteen", 14);
    list->loadPhotoStream(fourteen);
    // 14 photos leave four free cells on the second page, so the loading image goes there and no
    // page is added. The 20 that arrive make 34 photos, four pages.
    list->fetchMorePhotos();
    EXPECT_EQ(shape(*list), pages(2));
    auto lastPage = list->items()->getItemAt(2).get<PhotosListNinePhotosItem>();
    EXPECT_TRUE(lastPage->showLoadingImage);
    EXPECT_FALSE(list->addedPageForLoadingImage());
    int updates = 0;
    // Subscribed after the loading image came on, so the one update counted is the one the answer
    // causes.
    auto counting = lastPage->addEventListener(PhotosListNinePhotosItem::UPDATE, [&] { ++updates; });
    fourteen->deliver(photos(14, 20));
    EXPECT_EQ(shape(*list), pages(4));
    EXPECT_FALSE(lastPage->showLoadingImage);
    EXPECT_EQ(updates, 1);
}

// A refresh files newer photos at the front of a stream a list shows: they go in at the front,
// and a fetch that follows adds only its own photos at the end.
TEST_F(PhotosListTest, PhotosFiledAtTheFrontGoInAtTheFront) {
    auto list = addList();
    auto stream = user("three", 3);
    list->loadPhotoStream(stream);
    stage->validate();
    // Lower numbers are newer, so photo(-1) and then photo(-2) go in before what is there.
    stream->addPhoto(photo(-1));
    stream->addPhoto(photo(-2));
    EXPECT_EQ(shape(*list), (Shape{"S", "p0", "p1", "p2", "p3", "p4"}));
    list->fetchMorePhotos();
    // The answer continues from the three photos first loaded; the two filed at the front must not
    // change where it goes in.
    stream->deliver(photos(3, 2));
    EXPECT_EQ(shape(*list), (Shape{"S", "p0", "p1", "p2", "p3", "p4", "p5", "p6"}));
    stage->validate();

    // In the nine view every page shifts: each is redrawn, and a page is added when the photos
    // overflow the last one.
    auto nine = addList(true, true);
    auto ten = user("ten", 10);
    nine->loadPhotoStream(ten);
    int firstPageUpdates = 0;
    auto counting = nine->items()->getItemAt(1).get<PhotosListNinePhotosItem>()->addEventListener(
        PhotosListNinePhotosItem::UPDATE, [&] { ++firstPageUpdates; });
    // Nine more at the front make 19 photos, two full pages and a third with one. The nine
    // delivered below make 28, one more than three pages hold.
    for (int n = -1; n >= -9; --n) ten->addPhoto(photo(n));
    EXPECT_EQ(shape(*nine), pages(3));
    EXPECT_GT(firstPageUpdates, 0);
    nine->fetchMorePhotos();
    ten->deliver(photos(10, 9));
    EXPECT_EQ(shape(*nine), pages(4));
}

TEST_F(PhotosListTest, HiddenListKeepsItsStreamAsideAndShowsItWhenShown) {
    auto list = addList(true);
    list->setVisible(false);
    auto stream = user("five", 5);
    list->loadPhotoStream(stream);
    stage->validate();
    // A hidden list has no data provider and so binds nothing, while items() is filled as usual
    // and stays reachable through getActiveDataProvider().
    EXPECT_FALSE(list->dataProvider());
    EXPECT_EQ(list->getActiveDataProvider(), list->items());
    EXPECT_TRUE(list->activeItemRenderers().empty());
    list->setVisible(true);
    stage->validate();
    EXPECT_EQ(list->dataProvider(), list->items());
    ASSERT_TRUE(list->itemRendererAt(0));
    EXPECT_EQ(list->itemRendererAt(0)->data().get<PhotoStream>(), stream);
}

TEST_F(PhotosListTest, DeletedPhotoLeavesTheRow) {
    auto list = addList();
    auto stream = user("three", 3);
    list->loadPhotoStream(stream);
    auto gone = stream->getPhotos()[1];
    stream->deletePhotoWithURL(gone->thumbnail->url);
    // shape() numbers the photos that are left, so it reads p0, p1 whichever one went; the next
    // line makes sure it was the deleted one.
    EXPECT_EQ(shape(*list), (Shape{"S", "p0", "p1"}));
    EXPECT_FALSE(list->items()->contains(runtime::ListItem(gone)));
}

TEST_F(PhotosListTest, ScrollToPhotoPutsItsCellOrPageAtTheLeftEdge) {
    auto nine = addList(true, true);
    auto stream = user("many", 30);
    nine->loadPhotoStream(stream);
    // With nine photos to a page and the stream cell in front, photo i is on item i / 9 + 1: photo
    // 8 on item 1, photo 9 on item 2, photo 29 on item 4. Items are 540 wide, so photo 29 means
    // position 2160. Going from 9 to 8 also covers a step back.
    for (auto [index, position] : std::vector<std::pair<int, int>>{{0, 1}, {9, 2}, {8, 1}, {29, 4}}) {
        nine->scrollToPhoto(stream->getPhotos()[index]);
        EXPECT_EQ(nine->willScrollToPosition, position * 540) << index;
        EXPECT_EQ(nine->horizontalScrollPosition(), position * 540) << index;
    }
    nine->scrollToPhoto(photo(99));
    EXPECT_EQ(nine->willScrollToPosition, 0);

    auto large = addList(true, false);
    large->loadPhotoStream(stream);
    // Without pages a photo has its own item: photo 5 is item 6, after the stream cell.
    large->scrollToPhoto(stream->getPhotos()[5]);
    EXPECT_EQ(large->horizontalScrollPosition(), 6 * 540);
}

TEST_F(PhotosListTest, PhotoBoundsAreItsCellInItsPage) {
    auto list = addList(true, true);
    auto stream = user("many", 20);
    list->loadPhotoStream(stream);
    // 13 = 9 + 4, so the photo is in cell 4 of the second page. A photo that is not in the stream
    // gives an empty result.
    auto bounds = list->getPhotoBounds(stream->getPhotos()[13]);
    ASSERT_TRUE(bounds);
    EXPECT_EQ(*bounds, PhotosListNinePhotosItemView::getBoundsOfIndex(4));
    EXPECT_FALSE(list->getPhotoBounds(photo(77)));
}

TEST_F(PhotosListTest, UserWithoutBasicDataWaitsForItAndThenAsks) {
    auto list = addList();
    auto stream = std::make_shared<TestUser>();
    stream->id = "later";
    list->loadPhotoStream(stream);
    EXPECT_EQ(shape(*list), (Shape{"S", "L"}));
    EXPECT_EQ(stream->requests, 0);
    // Another user's data changes nothing.
    auto other = std::make_shared<TestUser>();
    other->loadUserBasicData("x", "x", std::nullopt, std::nullopt, "", std::nullopt);
    stream->loadUserBasicData("later", "later", std::nullopt, std::nullopt, "", std::nullopt);
    EXPECT_EQ(stream->requests, 1);
    EXPECT_EQ(shape(*list), (Shape{"S", "L"}));
}

TEST_F(PhotosListTest, RowScrollsSetAndClearTheSmallListFlag) {
    auto list = addList();
    list->loadPhotoStream(user("ten", 10));
    stage->validate();
    list->scrollToPosition(200, 0, 0.5);
    EXPECT_TRUE(ScrollingManager::isSmallListScrolling());
    frames(60);
    EXPECT_FALSE(ScrollingManager::isSmallListScrolling());

    // While the main list scrolls, a row does not start.
    auto mainListScrolls = ScrollingManager::hold(ScrollingManager::List::Main);
    // The held flag must stop the row before it sets its own, or both lists would count as
    // scrolling at once.
    list->scrollToPosition(400, 0, 0.5);
    EXPECT_FALSE(list->isScrolling());
    EXPECT_FALSE(ScrollingManager::isSmallListScrolling());
    EXPECT_TRUE(ScrollingManager::isMainListScrolling());
}

// A strip on the stage at (0, 100), untilted, with the stand-in's stream.
class NegativeTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        negative = stage->addChild(std::make_shared<Negative>());
        negative->setY(100);
        negative->setExplicitWidth(540);
        negative->validate();
        // Listening on the stage, not on the strip, also shows that the event travels up. strips
        // and clicked grow together, so entry i of both comes from one event.
        subscription = stage->addEventListener<PhotosListClickEvent>(Negative::STRIP_CLICK, [this](PhotosListClickEvent& e) {
            strips.push_back(e.photoStream);
            clicked.push_back(e.photo);
        });
    }

    std::shared_ptr<Negative> negative;
    runtime::Subscription subscription;
    std::vector<std::shared_ptr<PhotoStream>> strips;
    std::vector<std::shared_ptr<Photo>> clicked;
};

TEST_F(NegativeTest, HolesMoveWithThePhotosByLessThanOnePitch) {
    // The background stands at -pitch - (offset mod pitch), so it repeats after one pitch and
    // shifts by less than that. With a pitch of 40, offset 119 leaves 39 and gives -79, while 80
    // leaves 0 and gives -40.
    for (auto [offset, x] : std::vector<std::pair<double, double>>{{0, -40}, {25, -65}, {80, -40}, {119, -79}}) {
        EXPECT_DOUBLE_EQ(Negative::backgroundX(offset, 40), x) << offset;
    }
    auto stream = user("twenty", 20);
    negative->loadPhotoStream(stream);
    // Loading alone leaves the background at 0; the formula above takes effect once the strip
    // scrolls.
    EXPECT_DOUBLE_EQ(negative->negativeBackground()->x(), 0);
    const int pitch = repository().stripNegativeBackgroundTexture->oneHoleAndDistanceWidth;
    negative->setHorizontalScrollPosition(3 * pitch + 5);
    EXPECT_EQ(negative->getHorizontalScrollPosition(), 3 * pitch + 5);
    EXPECT_DOUBLE_EQ(negative->negativeBackground()->x(), -5 - pitch);
}

TEST_F(NegativeTest, RowSitsBetweenTheBordersWithStripGaps) {
    const int h = Constants::STRIP_HEIGHT;
    const int border = repository().stripNegativeBackgroundTexture->borderHeight;
    const auto& list = negative->photosList();
    EXPECT_DOUBLE_EQ(list->viewWidth(), 540);
    EXPECT_DOUBLE_EQ(list->viewHeight(), h - 2 * border);
    EXPECT_DOUBLE_EQ(list->y(), h * 0.08);
    // The cast cuts the fraction: at a strip height of 192 the gap is 7, not 7.68.
    EXPECT_DOUBLE_EQ(list->layout().gap(), static_cast<int>(h * 0.04));
    // Child 0 is drawn first, so the background lies behind the row.
    EXPECT_EQ(negative->getChildIndex(negative->negativeBackground().get()), 0);
}

TEST_F(NegativeTest, ATurnedStripBindsTheCellWhoseCornerShowsPastItsView) {
    auto stream = user("twenty", 20);
    negative->loadPhotoStream(stream);
    stage->validate();
    const auto& list = negative->photosList();
    // The cell starting 5 pixels past the view's end: off the view, and upright off the stage too.
    const int index = 5;
    const double start = list->layout().itemStart(index);
    list->setHorizontalScrollPosition(start - 545);
    stage->validate();
    EXPECT_EQ(list->itemRendererAt(index), nullptr);
    // Turned as in the main list, the strip's lower edge brings it on screen at the right edge.
    negative->setRotation(Constants::STRIP_ROTATION);
    // The turn is set on the parent, so the row is marked for a new layout before validate binds
    // its cells.
    list->invalidate();
    stage->validate();
    auto* cell = list->itemRendererAt(index);
    ASSERT_NE(cell, nullptr);
    const auto bounds = cell->displayObject()->getBounds(stage.get());
    EXPECT_LT(bounds.x, 540);
    // Nothing beyond what shows: the next cell stays unbound.
    EXPECT_EQ(list->itemRendererAt(index + 1), nullptr);
}

TEST_F(NegativeTest, TapsOnCellsReachTheWindowButDragsAndMainListScrollsDoNot) {
    auto stream = user("twenty", 20);
    negative->loadPhotoStream(stream);
    stage->validate();
    // Cells are square, so the view height is also a cell's width; the 7 below is the gap between
    // cells.
    const double cell = negative->photosList()->viewHeight();
    const double y = 100 + Constants::STRIP_HEIGHT / 2.0;
    InputDriver input(*stage);

    input.tap(cell / 2, y);  // the stream cell
    input.tap(cell + 7 + cell / 2, y);  // the first photo
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0], stream);
    // A tap on the stream cell carries the stream but no photo.
    EXPECT_EQ(clicked[0], nullptr);
    EXPECT_EQ(clicked[1], stream->getPhotos()[0]);

    auto mainListScrolls = ScrollingManager::hold(ScrollingManager::List::Main);
    input.tap(cell + 7 + cell / 2, y);
    // Released before the drag, as a row does not start to scroll while the main list holds the
    // flag. The drag has to move the row, to show that a scroll is not taken for a tap.
    mainListScrolls.release();
    input.drag({400, y}, {100, y}, 10);
    EXPECT_EQ(strips.size(), 2u);
    EXPECT_GT(negative->getHorizontalScrollPosition(), 0);
}

TEST_F(NegativeTest, SameStreamChangesNothingAndNoneLeavesTheRow) {
    auto stream = user("five", 5);
    negative->loadPhotoStream(stream);
    auto items = negative->photosList()->items()->items();
    negative->loadPhotoStream(stream);
    EXPECT_EQ(negative->photosList()->items()->items(), items);
    // Loading no stream clears the strip's own stream but leaves the row filled with the last one.
    negative->loadPhotoStream(nullptr);
    EXPECT_FALSE(negative->photoStream());
    EXPECT_EQ(negative->photosList()->photoStream, stream);
}

}  // namespace
}  // namespace halvane::test
