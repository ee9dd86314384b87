/*
 * Checks how the photo-stream screen moves between its large list, its grid of nine, its overlays
 * and its comments. open() puts a new screen on the stage; tests then scroll, tap, press the back
 * key or call the screen directly, and advance() plays an animation to its end. Checks made before
 * advance() cover the running transition, those after it the state at rest. Overlay contents
 * depend on the service, so those tests call settle() before they look, and the recording
 * navigator shows what the screen asked of the screen stack.
 */
#include "PhotoStreamView/PhotoStreamViewFixture.h"

#include "PhotoStreamView/CommentsView.h"
#include "PhotoStreamView/PhotoOverlay.h"
#include "PhotoStreamView/TagOverlay.h"
#include "PhotoStreamView/UserOverlay.h"
#include "lists/PhotosListClickEvent.h"
#include "lists/PlayVideoButton.h"
#include "runtime/animation/Juggler.h"
#include "runtime/events/KeyboardEvent.h"
#include "support/TreeQueries.h"

#include <cmath>

namespace halvane::test {
namespace {

// The offset is divided by the width and rounded with halves up: 0.49 × 540 = 264.6 stays on page
// 0, while 270 is already page 1. A width of 0 must give page 0, as there is nothing to divide by.
TEST(PhotoStreamViewPages, TheNearestPageWithHalvesGoingUp) {
    struct Case {
        double offsetInPages;
        int page;
    };
    for (const Case c : {Case{0, 0}, Case{0.49, 0}, Case{0.5, 1}, Case{1.49, 1}, Case{1.5, 2}, Case{2.51, 3}}) {
        EXPECT_EQ(PhotoStreamView::pageAt(c.offsetInPages * 540, 540), c.page) << c.offsetInPages;
    }
    EXPECT_EQ(PhotoStreamView::pageAt(300, 0), 0);
}

// Where the first film image sits: the sprocket holes' screen positions.
double holes(const PhotoStreamView& view) { return view.negativeBackground()->x(); }

TEST_F(PhotoStreamViewTest, OpensAtTheStripPhotoOrAtTheStreamPage) {
    auto user = followedUser();
    ASSERT_TRUE(user);
    const auto third = user->getPhotos()[2];
    open(user, third);
    // Page 0 belongs to the stream itself, so the photo at index n sits on page n + 1: index 2 is
    // page 3, at 3 × 540 = 1620.
    EXPECT_EQ(view->visiblePageIndex(), 3);
    EXPECT_EQ(view->currentList()->horizontalScrollPosition(), 3 * W);
    EXPECT_TRUE(view->photoOverlay()->visible());
    EXPECT_EQ(view->photoOverlay()->photo(), third);
    EXPECT_FALSE(view->userOverlay()->visible());
    EXPECT_EQ(PhotoStreamView::viewsCount, 1);

    open(user);
    EXPECT_EQ(view->visiblePageIndex(), 0);
    EXPECT_TRUE(view->userOverlay()->visible());
    EXPECT_EQ(view->userOverlay()->user(), user);
    EXPECT_FALSE(view->photoOverlay()->visible());

    auto tag = UsersAndTagsCache::instance().getTagByID(fx.service.seedInfo().popularTag);
    open(tag);
    EXPECT_TRUE(view->tagOverlay()->visible());
    EXPECT_EQ(view->tagOverlay()->tag(), tag);
}

TEST_F(PhotoStreamViewTest, PagingLoadsTheOverlayOfThePageInView) {
    auto user = followedUser();
    ASSERT_TRUE(user);
    open(user, user->getPhotos()[0]);
    // Short of half a page the overlay stays; past it, the next photo's shows.
    view->currentList()->setHorizontalScrollPosition(1.49 * W);
    // 1.49 × 540 = 804.6 still rounds to page 1, while 810 rounds to page 2, which holds the photo
    // at index 1. The last position, 108, falls back to page 0 and the user's overlay.
    EXPECT_EQ(view->photoOverlay()->photo(), user->getPhotos()[0]);
    view->currentList()->setHorizontalScrollPosition(1.5 * W);
    EXPECT_EQ(view->visiblePageIndex(), 2);
    EXPECT_EQ(view->photoOverlay()->photo(), user->getPhotos()[1]);
    view->currentList()->setHorizontalScrollPosition(0.2 * W);
    EXPECT_TRUE(view->userOverlay()->visible());
    EXPECT_FALSE(view->photoOverlay()->visible());
}

TEST_F(PhotoStreamViewTest, ZoomsIntoTheGridAndBackAroundTheTappedPhoto) {
    auto user = followedUser();
    ASSERT_TRUE(user);
    // Index 10 is page 11 of the large list. In the grid 10 / 9 = 1 and 10 % 9 = 1, so it is cell
    // 1 of the second page of nine, found at 2 × W because page 0 is not a page of photos there
    // either.
    const auto photo = user->getPhotos()[10];  // second page of nine, cell 1
    open(user, photo);
    view->currentList()->setHorizontalScrollPosition(11 * W + 37);  // between pages: holes off the pitch
    view->currentList()->setHorizontalScrollPosition(11 * W);
    // The reference for the rest of the test: neither zoom may shift the film, at its start or at
    // its end.
    const double holesBefore = holes(*view);

    app.tap(270, 480);
    EXPECT_TRUE(view->inTransition());
    EXPECT_EQ(view->currentList(), view->ninePhotosList());
    EXPECT_EQ(PhotoStreamView::nineViewUsagesCount, 1);
    EXPECT_DOUBLE_EQ(holes(*view), holesBefore);
    EXPECT_FALSE(view->photoOverlay()->visible());
    // A second tap during the zoom changes nothing, nor does the comment button.
    app.tap(270, 480);
    EXPECT_EQ(PhotoStreamView::nineViewUsagesCount, 1);
    view->showCommentsView(photo);
    EXPECT_FALSE(view->showingCommentsView());

    advance(PhotoStreamView::ZOOM_TIME);
    EXPECT_FALSE(view->inTransition());
    const auto& wrapper = *view->photosListWrapper();
    EXPECT_FALSE(wrapper.visible());
    // The large photo ended on its own cell, on the grid's second page.
    const auto cell = PhotosListNinePhotosItemView::getBoundsOfIndex(1);
    const double nineY = view->ninePhotosList()->y();
    EXPECT_NEAR(wrapper.x(), cell.x, 1e-6);
    // Cell bounds are relative to the grid, so the grid's own y is added here and again for the
    // tap below.
    EXPECT_NEAR(wrapper.y(), nineY + cell.y, 1e-6);
    EXPECT_NEAR(wrapper.scaleX(), cell.width / W, 1e-9);
    EXPECT_EQ(view->ninePhotosList()->horizontalScrollPosition(), 2 * W);
    EXPECT_DOUBLE_EQ(holes(*view), holesBefore);

    // Another cell of the page: zoom in on that photo.
    const auto other = PhotosListNinePhotosItemView::getBoundsOfIndex(5);
    app.tap(other.x + other.width / 2, nineY + other.y + other.height / 2);
    EXPECT_EQ(view->currentList(), view->photosList());
    EXPECT_TRUE(wrapper.visible());
    // It starts from the tapped cell (the tap's release frame already moved it a little).
    EXPECT_NEAR(wrapper.x(), other.x, 1);
    advance(PhotoStreamView::ZOOM_TIME);
    EXPECT_NEAR(wrapper.scaleX(), 1, 1e-9);
    EXPECT_NEAR(wrapper.y(), nineY, 1e-6);
    EXPECT_FALSE(view->ninePhotosList()->visible());
    // The second page of nine starts at index 9, so cell 5 is index 14, which is page 15 of the
    // large list.
    EXPECT_EQ(view->photosList()->horizontalScrollPosition(), 15 * W);
    EXPECT_EQ(view->photoOverlay()->photo(), user->getPhotos()[14]);
    EXPECT_TRUE(view->photoOverlay()->visible());
    EXPECT_DOUBLE_EQ(holes(*view), holesBefore);
    // Counts zooms into the grid only, so the way back leaves it at 1.
    EXPECT_EQ(PhotoStreamView::nineViewUsagesCount, 1);
}

TEST_F(PhotoStreamViewTest, PlayButtonAsksThePlayerAndAnyOtherTapOfTheVideoZooms) {
    auto user = followedUser();
    ASSERT_TRUE(user);
    auto video = user->getPhotos()[0];
    video->isVideo = true;
    video->videoStandardResolution = PhotoImage{fx.baseURL + "/media/video.mp4", 612, 612};
    open(user, video);

    // The screen recognises the play button by the name of the touched object: this plain image
    // without a texture is enough to ask for playback. The unnamed image further down makes the
    // same click a zoom.
    auto playButton = std::make_shared<runtime::Image>(nullptr);
    playButton->setName(std::string(PlayVideoButton::IMAGE_NAME));
    PhotosListClickEvent onPlay(PhotosListClickEvent::CLICK, user, video, playButton);
    view->photosList()->dispatchEvent(onPlay);
    EXPECT_EQ(PhotoStreamView::videoViewsCount, 1);
    // This device has no video: the player said so, and the screen stays usable.
    EXPECT_TRUE(view->touchable());
    EXPECT_FALSE(view->inTransition());
    ASSERT_FALSE(MessageBox::openMessageBoxes().empty());
    EXPECT_EQ(MessageBox::openMessageBoxes().back()->label()->getText(), "Video is not available on your device");
    // The user dismisses the notice.
    app.nextFrame();
    const auto ok = test::centerOnStage(*MessageBox::openMessageBoxes().back()->okButton());
    app.tap(ok.x, ok.y);
    EXPECT_TRUE(MessageBox::openMessageBoxes().empty());

    PhotosListClickEvent elsewhere(PhotosListClickEvent::CLICK, user, video, std::make_shared<runtime::Image>(nullptr));
    view->photosList()->dispatchEvent(elsewhere);
    EXPECT_EQ(view->currentList(), view->ninePhotosList());
    EXPECT_EQ(PhotoStreamView::videoViewsCount, 1);
}

TEST_F(PhotoStreamViewTest, CommentsSlideUpAndDownOneAnimationAtATime) {
    auto user = followedUser();
    ASSERT_TRUE(user);
    auto photo = user->getPhotos()[0];
    open(user, photo);
    settle();

    view->showCommentsView(photo);
    EXPECT_TRUE(view->showingCommentsView());
    EXPECT_TRUE(view->commentsView()->visible());
    // Neither a zoom nor a second slide starts during the slide.
    app.tap(270, 480);
    EXPECT_EQ(view->currentList(), view->photosList());
    // Must be ignored while the slide up is running; had it taken effect, the photo area would not
    // be at -H one slide later.
    view->hideCommentsView();
    advance(PhotoStreamView::COMMENTS_SLIDE_TIME);
    EXPECT_NEAR(view->photoArea()->y(), -H, 1e-6);
    EXPECT_NEAR(view->commentsView()->y(), 0, 1e-6);
    EXPECT_FALSE(view->photoOverlay()->visible());
    EXPECT_FALSE(view->inTransition());

    // The back key slides the comments down; the next one leaves the screen.
    app.keyBack();
    EXPECT_TRUE(view->inTransition());
    // The photo's overlay is back as soon as the slide down starts, whereas the comments are
    // hidden only at its end.
    EXPECT_TRUE(view->photoOverlay()->visible());
    advance(PhotoStreamView::COMMENTS_SLIDE_TIME);
    EXPECT_NEAR(view->photoArea()->y(), 0, 1e-6);
    EXPECT_FALSE(view->commentsView()->visible());
    EXPECT_FALSE(view->showingCommentsView());
    EXPECT_TRUE(navigator.hides.empty());
    app.keyBack();
    // A short press passes false to hidePhotoView(); the long press in the next test passes true,
    // to return to the main window.
    EXPECT_EQ(navigator.hides, std::vector<bool>{false});
}

TEST_F(PhotoStreamViewTest, HoldingBackReturnsToTheMainListEvenFromTheComments) {
    auto user = followedUser();
    ASSERT_TRUE(user);
    open(user, user->getPhotos()[0]);
    view->showCommentsView(user->getPhotos()[0]);
    advance(PhotoStreamView::COMMENTS_SLIDE_TIME);

    // Key down without its key up, kept for the long-press time: the hold itself must trigger the
    // return, without waiting for the release.
    stage().dispatchKeyEvent(runtime::KeyboardEvent::KEY_DOWN, runtime::KeyboardEvent::BACK);
    advance(BackButton::LONG_PRESS_MS / 1000);
    EXPECT_EQ(navigator.hides, std::vector<bool>{true});
    // Letting go must not count as a short press on top of the long one, so the record stays at
    // one entry.
    stage().dispatchKeyEvent(runtime::KeyboardEvent::KEY_UP, runtime::KeyboardEvent::BACK);
    EXPECT_EQ(navigator.hides.size(), 1u);
}

TEST_F(PhotoStreamViewTest, ACoveredScreenComesBackWithItsCommentsAndItsBackButton) {
    auto user = followedUser();
    ASSERT_TRUE(user);
    open(user, user->getPhotos()[0]);
    view->showCommentsView(user->getPhotos()[0]);
    advance(PhotoStreamView::COMMENTS_SLIDE_TIME);

    // Hiding disables the back button and takes the list's provider away, but
    // showingCommentsView() stays true. That kept state is what lets the screen return with its
    // comments open.
    view->setVisible(false);
    EXPECT_FALSE(view->backButton()->enabled());
    EXPECT_FALSE(view->commentsView()->visible());
    // The hidden list let go of its renderers.
    EXPECT_FALSE(view->photosList()->dataProvider());
    // A covered screen does not answer the back key.
    app.keyBack();
    EXPECT_TRUE(navigator.hides.empty());
    EXPECT_TRUE(view->showingCommentsView());

    view->setVisible(true);
    EXPECT_TRUE(view->backButton()->enabled());
    EXPECT_TRUE(view->commentsView()->visible());
    EXPECT_TRUE(view->showingCommentsView());
    EXPECT_TRUE(view->photosList()->dataProvider());
}

TEST_F(PhotoStreamViewTest, PoppedWithRequestsInFlightTakesNoLateAnswer) {
    fx.service.addFault(fault("/v1/.*", FaultKind::None, 300));
    auto user = userWithID(fx.service.seedInfo().privateFollowedId);
    open(user);
    // The test means something only if answers are still outstanding when the screen goes, hence
    // an assertion that ends it otherwise.
    ASSERT_GT(Instagram::instance().requestsInFlight(), 0u);
    // Watches the screen without owning it. The stage and `view` both let go below, so its expiry
    // shows that no pending callback keeps the screen alive.
    std::weak_ptr<PhotoStreamView> gone = view;
    view->removeFromParent(true);
    view.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(fx.runUntil([] { return Instagram::instance().requestsInFlight() == 0; }));
    app.advance(0.2);
    EXPECT_TRUE(app.uncaughtErrors().empty());
}

// --- the user and tag overlays ----------------------------------------------------------------------

TEST_F(PhotoStreamViewTest, UserOverlayShowsTheFollowStateFromTheRelationship) {
    const auto info = fx.service.seedInfo();
    // Button state and caption are checked apart, since "Follow" alone does not tell whether a tap
    // is possible: on the own page the button reads so but is disabled.
    struct Case {
        std::string id;
        bool enabled;
        std::string caption;
    };
    // The own page, a followed account, and a private one whose request waits.
    for (const Case& c : {Case{info.demoUserId, false, "Follow"}, Case{followedUser()->id, true, "Unfollow"},
                          Case{info.pendingRequestId, true, "Requested"}}) {
        open(userWithID(c.id));
        settle();
        const auto& overlay = *view->userOverlay();
        EXPECT_EQ(overlay.followButton()->enabled(), c.enabled) << c.id;
        EXPECT_EQ(overlay.followButtonCaption(), c.caption) << c.id;
    }
    // The waiting request is withdrawn on a tap, and the caption follows.
    fx.service.clearRequestLog();
    // Its size is in the button's own coordinates, so the centre goes through localToGlobal() to
    // become a point on the stage.
    const auto& button = *view->userOverlay()->followButton();
    const auto centre = button.localToGlobal({button.width() / 2, button.height() / 2});
    app.tap(centre.x, centre.y);
    settle();
    // One request since the log was cleared: the tap sent the withdrawal, and the new caption
    // needed no second call to that path.
    EXPECT_EQ(fx.requests("/v1/users/" + info.pendingRequestId + "/relationship").size(), 1u);
    EXPECT_EQ(view->userOverlay()->followButtonCaption(), "Follow");
}

TEST_F(PhotoStreamViewTest, UserOverlayOfAPrivateAccountAndOfFailedLoads) {
    const auto info = fx.service.seedInfo();
    open(userWithID(info.privateNotFollowedId));
    settle();
    EXPECT_EQ(view->userOverlay()->bioLabel()->getText(), std::string(UserOverlay::PRIVATE_USER_TEXT));
    EXPECT_FALSE(view->userOverlay()->photosCount()->visible());

    auto user = followedUser();
    ASSERT_TRUE(user);
    // The optional group covers two paths, the user's details ending in the ID and a slash, and
    // the relationship below it, so both loads fail with status 500.
    fx.service.addFault(fault("/v1/users/" + user->id + "/(relationship)?", FaultKind::ErrorStatus, 0, 500));
    open(user);
    settle();
    const auto& overlay = *view->userOverlay();
    // With no relationship known, the button falls back to a disabled "Follow", and the counts
    // stay hidden instead of showing a number nobody received.
    EXPECT_FALSE(overlay.followButton()->enabled());
    EXPECT_EQ(overlay.followButtonCaption(), "Follow");
    for (const auto* count : {overlay.photosCount().get(), overlay.followersCount().get(), overlay.followingCount().get()}) {
        EXPECT_FALSE(count->visible());
    }

    fx.service.clearFaults();
    // The user object is cached and outlives the failed opening. The mark makes the next opening
    // load it again, now that the faults are cleared.
    user->markRefreshNeeded();
    open(user);
    settle();
    EXPECT_TRUE(view->userOverlay()->followButton()->enabled());
    EXPECT_TRUE(view->userOverlay()->followersCount()->visible());
    EXPECT_EQ(view->userOverlay()->followersCount()->getText(), std::to_string(user->followersCount));
}

TEST_F(PhotoStreamViewTest, TagOverlayShowsTheCountOnceTheDetailsArrive) {
    auto tag = UsersAndTagsCache::instance().getTagByID(fx.service.seedInfo().popularTag);
    open(tag);
    // Only one frame has passed since opening and the details are not in yet, so the count is
    // hidden until settle() has let them arrive.
    EXPECT_FALSE(view->tagOverlay()->photosCount()->visible());
    settle();
    EXPECT_TRUE(view->tagOverlay()->photosCount()->visible());
    EXPECT_EQ(view->tagOverlay()->photosCount()->getText(), std::to_string(tag->photoCount));
    // Below the negative, centred.
    EXPECT_GE(view->tagOverlay()->photosCount()->y(), view->negativeBottom());
}

}  // namespace
}  // namespace halvane::test
