/*
 * Shows a photo stream as a row of pages over a strip of film, with a second list as a grid, and
 * zooms between the two. Each scroll notification moves the film and, when the page changes, fills
 * the overlay that suits the page: photo, user or tag. The photo area and the comments view are
 * siblings that slide up and down together. inTransition_ is shared by zooms and slides: starting
 * one is refused while another runs, and the tween's completion clears it. Positions come from
 * validateSize, so showUser validates before it scrolls.
 */
#include "PhotoStreamView/PhotoStreamView.h"

#include "PhotoStreamView/CommentsView.h"
#include "PhotoStreamView/PhotoOverlay.h"
#include "PhotoStreamView/TagOverlay.h"
#include "PhotoStreamView/UserOverlay.h"
#include "app/Constants.h"
#include "lists/WindowNavigator.h"
#include "graphics/ImageRepository.h"
#include "lists/Negative.h"
#include "lists/PhotosListClickEvent.h"
#include "lists/PhotoBadge.h"
#include "lists/PhotoCover.h"
#include "lists/PlayVideoButton.h"
#include "model/Photo.h"
#include "model/PhotoStream.h"
#include "model/Tag.h"
#include "model/User.h"
#include "runtime/animation/Juggler.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/Log.h"
#include "runtime/core/WhileAlive.h"
#include "runtime/display/Stage.h"
#include "video/VideoControl.h"

#include <cmath>

namespace halvane {

namespace {
const runtime::AppContext::Reset resetCounts([] {
    PhotoStreamView::viewsCount = PhotoStreamView::nineViewUsagesCount = PhotoStreamView::videoViewsCount = 0;
});
}  // namespace

// Rounds to the nearest page. With pages 640 wide, offset 319 is page 0, 320 is page 1 and -400 is
// page -1, so callers must check the range. The negated test also turns away a width that is not a
// number.
int PhotoStreamView::pageAt(double horizontalOffset, double pageWidth) {
    if (!(pageWidth > 0)) return 0;
    return static_cast<int>(std::floor(horizontalOffset / pageWidth + 0.5));
}

// Both are kept as references, so they must outlive the view.
PhotoStreamView::PhotoStreamView(runtime::Juggler& juggler, runtime::TimerScheduler& timers)
    : juggler_(juggler), timers_(timers) {}

PhotoStreamView::~PhotoStreamView() = default;

// Children are drawn in the order they are added. The lists, overlays and back button sit in
// photoArea_, so one tween moves them all; the comments view is added beside that area, not inside
// it, so that it can slide on its own.
void PhotoStreamView::initialize() {
    Control::initialize();
    ++viewsCount;
    photoArea_ = addChild(std::make_shared<runtime::DisplayObjectContainer>());

    ninePhotosList_ = photoArea_->addChild(std::make_shared<PhotosList>(true, true));
    ninePhotosList_->setSnapToPages(true);
    ninePhotosList_->setVisible(false);
    subscriptions_ += ninePhotosList_->addEventListener(runtime::ScrollList::SCROLL, [this] { onListScroll(); });
    subscriptions_ += ninePhotosList_->addEventListener<PhotosListClickEvent>(
        PhotosListClickEvent::CLICK, [this](PhotosListClickEvent& e) { onNinePhotosListItemClick(e); });

    // The single-photo list gets a wrapper of its own: the zoom scales and moves the wrapper,
    // while the list inside keeps its size and scroll position.
    photosListWrapper_ = photoArea_->addChild(std::make_shared<runtime::DisplayObjectContainer>());
    photosList_ = photosListWrapper_->addChild(std::make_shared<PhotosList>(true, false));
    photosList_->setSnapToPages(true);
    subscriptions_ += photosList_->addEventListener(runtime::ScrollList::SCROLL, [this] { onListScroll(); });
    subscriptions_ += photosList_->addEventListener<PhotosListClickEvent>(
        PhotosListClickEvent::CLICK, [this](PhotosListClickEvent& e) { onPhotoListItemClick(e); });
    currentList_ = photosList_;

    photoOverlay_ = photoArea_->addChild(std::make_shared<PhotoOverlay>(*this));
    userOverlay_ = photoArea_->addChild(std::make_shared<UserOverlay>(*this));
    tagOverlay_ = photoArea_->addChild(std::make_shared<TagOverlay>(*this));
    for (Control* overlay : {static_cast<Control*>(photoOverlay_.get()), static_cast<Control*>(userOverlay_.get()),
                             static_cast<Control*>(tagOverlay_.get())}) {
        overlay->setVisible(false);
    }

    commentsView_ = addChild(std::make_shared<CommentsView>(*this));
    commentsView_->setVisible(false);

    // Added last, so that it lies above the overlays, which are given the full size of the screen.
    backButton_ = photoArea_->addChild(std::make_shared<BackButton>(timers_));
    subscriptions_ += backButton_->addEventListener(BackButton::GO_BACK, [this] { onGoBack(false); });
    subscriptions_ += backButton_->addEventListener(BackButton::GO_HOME, [this] { onGoBack(true); });

    // The counterpart of playVideo, which switches touches off for as long as the video is open.
    if (auto* video = VideoControl::instance()) {
        subscriptions_ += video->addEventListener(VideoControl::VIDEO_CLOSED, [this] { setTouchable(true); });
    }
}

// Before the first layout there is no film to measure, so the height of the space above it is
// returned.
int PhotoStreamView::negativeBottom() const {
    if (!negativeBackground1_) return availableSpaceAroundNegative_;
    return static_cast<int>(negativeBackground1_->y() + negativeBackground1_->height());
}

// Centres film and lists on the screen's height. On 640 by 960 with film 700 high, the film starts
// at 130, which is also the space left for the overlays, and the square lists of 640 start at 160.
void PhotoStreamView::validateSize() {
    if (!initialized || explicitWidth() <= 0 || explicitHeight() <= 0) return;
    const int w = explicitWidth();
    const int h = explicitHeight();

    // The film texture is drawn again when the stage size changes, so it is taken afresh.
    if (negativeBackground1_) negativeBackground1_->removeFromParent(true);
    if (negativeBackground2_) negativeBackground2_->removeFromParent(true);
    const auto& film = ImageRepository::instance().userViewNegativeBackgrounTexture;
    const auto texture = film ? film->texture : nullptr;
    // Indexes 0 and 1 put both pieces of film behind the lists, however often they are made anew.
    negativeBackground1_ = photoArea_->addChildAt(std::make_shared<runtime::Image>(texture), 0);
    negativeBackground2_ = photoArea_->addChildAt(std::make_shared<runtime::Image>(texture), 1);
    const double filmY = h / 2.0 - negativeBackground1_->height() / 2;
    for (auto* image : {negativeBackground1_.get(), negativeBackground2_.get()}) {
        image->setTouchable(false);
        image->setY(filmY);
    }
    // Must be set before the overlays get their size, as the photo overlay reads it in its own
    // layout.
    availableSpaceAroundNegative_ = static_cast<int>(filmY);

    photosList_->resize(w, w);
    ninePhotosList_->resize(w, w);
    const int listY = static_cast<int>(h / 2.0 - w / 2.0);
    // During a zoom the tween owns the wrapper's position, and setting it here would make the
    // picture jump.
    if (!inTransition_) {
        photosListWrapper_->setPosition(0, listY);
    }
    ninePhotosList_->setPosition(0, listY);
    // In the wrapper's own coordinates, so the clipped area shrinks and grows with the zoom.
    photosListWrapper_->setClipRect(runtime::Rectangle{0, 0, double(w), double(w)});
    positionNegativeBackgrounds();

    giveOverlaysTheirSize();
    commentsView_->setExplicitSize(w, h);
    // Parks the hidden comments just below the bottom edge, where their slide starts. While they
    // are shown their place is left alone.
    if (!showingCommentsView_) commentsView_->setY(h);

    backButton_->validate();
    const double D = Constants::DISTANCE_BETWEEN_CONTROLS;
    backButton_->setPosition(D, h - backButton_->height() - D);
}

// Invalidated explicitly as well, because a newly loaded page can need another layout at an
// unchanged size.
void PhotoStreamView::giveOverlaysTheirSize() {
    const int w = explicitWidth();
    const int h = explicitHeight();
    for (Control* overlay : {static_cast<Control*>(photoOverlay_.get()), static_cast<Control*>(userOverlay_.get()),
                             static_cast<Control*>(tagOverlay_.get())}) {
        overlay->setExplicitSize(w, h);
        overlay->invalidateSize();
    }
}

// Validating first gives the lists their page width, without which no scroll position could be
// worked out. Page -1 stands for none yet, so the first page's overlay is filled even if the
// former stream was on the same page number.
void PhotoStreamView::showUser(const std::shared_ptr<PhotoStream>& photoStream, const std::shared_ptr<Photo>& photo) {
    validate();
    photoStream_ = photoStream;
    visiblePageIndex_ = -1;
    photosList_->loadPhotoStream(photoStream);
    // Hidden, the grid keeps its collection aside until it shows.
    ninePhotosList_->loadPhotoStream(photoStream);
    if (photo) {
        currentList_->scrollToPhoto(photo);
    } else {
        currentList_->setHorizontalScrollPosition(0);
    }
    // A list already at that position sends no notification.
    onListScroll();
}

// Runs for each scroll step, so the film follows each one, while the overlays are filled again on
// a page change or when neither the user's nor the photo's is visible.
void PhotoStreamView::onListScroll() {
    if (!currentList_ || !currentList_->dataProvider()) return;
    positionNegativeBackgrounds();
    const int page = pageAt(currentList_->horizontalScrollPosition(), currentList_->viewWidth());
    if (page == visiblePageIndex_ && (userOverlay_->visible() || photoOverlay_->visible())) return;
    visiblePageIndex_ = page;
    photoOverlay_->setVisible(false);
    userOverlay_->setVisible(false);
    tagOverlay_->setVisible(false);

    const auto& items = currentList_->dataProvider();
    // An empty list, or one pulled past either end, leaves all overlays hidden.
    if (page < 0 || page >= items->length()) return;
    const runtime::ListItem& item = items->getItemAt(page);
    if (auto photo = item.get<Photo>()) {
        photoOverlay_->loadPhoto(photoStream_, photo);
        giveOverlaysTheirSize();
        // Under the comments the overlay is loaded but stays hidden; hideCommentsView makes it
        // visible again.
        if (!showingCommentsView_) photoOverlay_->setVisible(true);
    } else if (auto stream = item.get<PhotoStream>()) {
        if (auto user = std::dynamic_pointer_cast<User>(stream)) {
            userOverlay_->loadUser(user);
            userOverlay_->setVisible(true);
        } else if (auto tag = std::dynamic_pointer_cast<Tag>(stream)) {
            tagOverlay_->loadTag(tag);
            tagOverlay_->setVisible(true);
        }
        giveOverlaysTheirSize();
    }
}

// Two pieces of film lie edge to edge, the second starting where the first ends. The correction
// from switchLists is taken off the scroll position, so the film stays put when the lists change.
void PhotoStreamView::positionNegativeBackgrounds() {
    if (!negativeBackground1_ || !currentList_) return;
    const auto& film = ImageRepository::instance().userViewNegativeBackgrounTexture;
    const double pitch = film ? film->oneHoleAndDistanceWidth : 0;
    const double offset = currentList_->horizontalScrollPosition() - listsScrollOffset_;
    negativeBackground1_->setX(Negative::backgroundX(offset, pitch));
    negativeBackground2_->setX(negativeBackground1_->x() + negativeBackground1_->width());
}

// Zooms between the single list and the grid, going by which one is visible now. The order
// matters: the film's offset is read from the old list, the new list is made visible, and only
// then is it scrolled to the photo, since a hidden grid has its collection set aside.
void PhotoStreamView::switchLists(const std::shared_ptr<Photo>& photo) {
    if (inTransition_ || !photo) return;
    inTransition_ = true;
    // A finger on the moving lists would scroll them away from the cell the photo lands on.
    setListsTouchable(false);
    const int before = static_cast<int>(currentList_->horizontalScrollPosition() - listsScrollOffset_);
    if (ninePhotosList_->visible()) {
        currentList_ = photosList_;
        showPhotosList(photo);
    } else {
        currentList_ = ninePhotosList_;
        ++nineViewUsagesCount;
        showNinePhotosList(photo);
    }
    visiblePageIndex_ = 0;
    currentList_->scrollToPhoto(photo);
    const int filmWidth = negativeBackground1_ ? static_cast<int>(negativeBackground1_->width()) : 0;
    // Picks the correction so that the film's offset changes by whole film widths. With film 700
    // wide, an old offset of 1920 and a new position of 640, the remainder of -1280 is -580; the
    // new offset is 640 + 580 = 1220, exactly 700 less than before. fmod keeps the sign, so the
    // correction may be negative.
    listsScrollOffset_ =
        filmWidth > 0 ? static_cast<int>(std::fmod(currentList_->willScrollToPosition - before, filmWidth)) : 0;
    // The scroll notification placed the film with the old correction.
    positionNegativeBackgrounds();
    onListScroll();
}

// The photo's cell in the coordinates of photoArea_, which the wrapper shares. If the grid knows
// no bounds for the photo, the full list size is used, and the zoom then keeps scale 1 at the
// grid's position.
runtime::Rectangle PhotoStreamView::cellOnScreen(const std::shared_ptr<Photo>& photo) const {
    const double w = photosList_->viewWidth();
    const auto bounds = ninePhotosList_->getPhotoBounds(photo).value_or(runtime::Rectangle{0, 0, w, w});
    return {ninePhotosList_->x() + bounds.x, ninePhotosList_->y() + bounds.y, bounds.width, bounds.height};
}

// Shrinks the single photo onto its cell, with the grid already visible beneath. A cell 210 wide
// in a list of 640 ends at a scale of about 0.33. The setters hold a raw pointer to the wrapper,
// which is also the tween's target, so stopAnimations can remove the tween by it.
void PhotoStreamView::showNinePhotosList(const std::shared_ptr<Photo>& photo) {
    const auto cell = cellOnScreen(photo);
    const double w = photosList_->viewWidth();
    ninePhotosList_->setVisible(true);
    auto* wrapper = photosListWrapper_.get();
    auto tween = juggler_.tween(photosListWrapper_, ZOOM_TIME, runtime::Transitions::easeInOut);
    tween->animate([wrapper] { return wrapper->scaleX(); }, [wrapper](double v) { wrapper->setScaleX(v); }, cell.width / w)
        .animate([wrapper] { return wrapper->scaleY(); }, [wrapper](double v) { wrapper->setScaleY(v); }, cell.height / w)
        .animate([wrapper] { return wrapper->x(); }, [wrapper](double v) { wrapper->setX(v); }, cell.x)
        .animate([wrapper] { return wrapper->y(); }, [wrapper](double v) { wrapper->setY(v); }, cell.y);
    tween->onComplete(runtime::whileAlive(weak_from_this(), [this] {
        // Hidden but still loaded, so that zooming back in shows its photos at once.
        photosListWrapper_->setVisible(false);
        setListsTouchable(true);
        inTransition_ = false;
    }));
}

// The reverse zoom, from the cell to full size. It ends at the grid's position because
// validateSize gives both lists the same place.
void PhotoStreamView::showPhotosList(const std::shared_ptr<Photo>& photo) {
    const auto cell = cellOnScreen(photo);
    const double w = photosList_->viewWidth();
    auto* wrapper = photosListWrapper_.get();
    // Scale and position are set before the wrapper becomes visible, so it never appears at its
    // former place.
    wrapper->setScaleX(cell.width / w);
    wrapper->setScaleY(cell.height / w);
    wrapper->setPosition(cell.x, cell.y);
    wrapper->setVisible(true);
    auto tween = juggler_.tween(photosListWrapper_, ZOOM_TIME, runtime::Transitions::easeInOut);
    tween->animate([wrapper] { return wrapper->scaleX(); }, [wrapper](double v) { wrapper->setScaleX(v); }, 1)
        .animate([wrapper] { return wrapper->scaleY(); }, [wrapper](double v) { wrapper->setScaleY(v); }, 1)
        .animate([wrapper] { return wrapper->x(); }, [wrapper](double v) { wrapper->setX(v); }, ninePhotosList_->x())
        .animate([wrapper] { return wrapper->y(); }, [wrapper](double v) { wrapper->setY(v); }, ninePhotosList_->y());
    // The grid stays visible until the zoom ends, as the growing photo does not cover it before.
    tween->onComplete(runtime::whileAlive(weak_from_this(), [this] {
        // The grid gives back its renderers and images.
        ninePhotosList_->setVisible(false);
        setListsTouchable(true);
        inTransition_ = false;
    }));
}

// Both lists are switched together, since during a zoom the grid can be touched beside the smaller
// wrapper.
void PhotoStreamView::setListsTouchable(bool value) {
    photosListWrapper_->setTouchable(value);
    ninePhotosList_->setTouchable(value);
}

// The name of the object tapped decides what happens, and the first case that fits ends the
// method. A tap that fits none of them zooms out to the grid; that includes the play button while
// a video is already loaded.
void PhotoStreamView::onPhotoListItemClick(PhotosListClickEvent& event) {
    if (!event.photo) return;
    const std::string_view on = event.clickedObject ? std::string_view(event.clickedObject->name()) : std::string_view();
    // A hidden photo's first tap reveals it, wherever it lands.
    if (event.photo->isHidden()) {
        event.photo->reveal();
        return;
    }
    if (on == PhotoBadge::MEDIA_COUNT_NAME) {
        // A video that is playing belongs to the medium about to be replaced.
        closeVideo();
        event.photo->showNextMedium();
        return;
    }
    if (on == PhotoBadge::ALT_TEXT_NAME) {
        // The overlay may already hold a neighbouring page's photo; its text must not change for a
        // tap on this one.
        if (photoOverlay_->photo() == event.photo) photoOverlay_->toggleAltText();
        return;
    }
    const bool onPlayButton = on == PlayVideoButton::IMAGE_NAME;
    if (shownMedium(event.photo).isVideo() && onPlayButton && !VideoControl::isAnyVideoLoaded()) {
        playVideo(event.photo);
        return;
    }
    switchLists(event.photo);
}

PhotoMedium PhotoStreamView::shownMedium(const std::shared_ptr<Photo>& photo) const {
    return photo->medium(photo->shownMediumIndex);
}

void PhotoStreamView::onNinePhotosListItemClick(PhotosListClickEvent& event) {
    if (event.photo) switchLists(event.photo);
}

// The player covers the same square as the list, so its top is the list's position plus that of
// the photo area. The view is counted before it is known whether a player exists or the video
// loads.
void PhotoStreamView::playVideo(const std::shared_ptr<Photo>& photo) {
    const PhotoMedium medium = shownMedium(photo);
    const std::string url = medium.video ? medium.video->url : std::string();
    // A gifv is a short loop without sound.
    const bool loop = medium.kind == PhotoMedium::Kind::Gifv;
    runtime::log::debug("Playing video: " + url);
    ++videoViewsCount;
    auto* video = VideoControl::instance();
    if (!video) return;
    const int y = static_cast<int>(photoArea_->y() + photosListWrapper_->y());
    // Touches are switched off only once loading was accepted. After a refusal there may be no
    // closing event to switch them on again.
    const int size = explicitWidth();
    // Until the player reports "videoClosed" the video has the screen.
    if (video->loadVideo(url, 0, y, size, size, runtime::VideoPlayOptions{loop, loop})) setTouchable(false);
}

void PhotoStreamView::closeVideo() {
    if (auto* video = VideoControl::instance()) video->closeVideo();
}

// Both parts move by one screen height with the same time and easing, so they stay edge to edge.
// At a height of 960 the photo area goes from 0 to -960 while the comments go from 960 to 0.
void PhotoStreamView::showCommentsView(const std::shared_ptr<Photo>& photo) {
    if (inTransition_ || !photo) return;
    inTransition_ = true;
    closeVideo();
    const double h = explicitHeight();
    // The comments are filled before the view is made visible and starts to move.
    commentsView_->showComments(photo);
    commentsView_->setVisible(true);
    commentsView_->setY(h);
    auto area = juggler_.tween(photoArea_, COMMENTS_SLIDE_TIME, runtime::Transitions::easeInOut);
    auto* a = photoArea_.get();
    area->animate([a] { return a->y(); }, [a](double v) { a->setY(v); }, -h);
    area->onComplete(runtime::whileAlive(weak_from_this(), [this] {
        // Hidden only after the slide, as the overlay is still in sight while the area moves up.
        photoOverlay_->setVisible(false);
        inTransition_ = false;
    }));
    auto* c = commentsView_.get();
    juggler_.tween(commentsView_, COMMENTS_SLIDE_TIME, runtime::Transitions::easeInOut)
        ->animate([c] { return c->y(); }, [c](double v) { c->setY(v); }, 0);
    // Set as the slide begins, not when it ends, so that a layout or scroll in between already
    // treats the comments as shown.
    showingCommentsView_ = true;
}

// The same slide backwards. The overlay is made visible before the area comes back into sight, and
// showingCommentsView_ stays true until the end, so a layout on the way does not park the comments
// early.
void PhotoStreamView::hideCommentsView() {
    if (inTransition_ || !showingCommentsView_) return;
    inTransition_ = true;
    const double h = explicitHeight();
    photoOverlay_->setVisible(true);
    auto* a = photoArea_.get();
    juggler_.tween(photoArea_, COMMENTS_SLIDE_TIME, runtime::Transitions::easeInOut)
        ->animate([a] { return a->y(); }, [a](double v) { a->setY(v); }, 0);
    auto* c = commentsView_.get();
    auto comments = juggler_.tween(commentsView_, COMMENTS_SLIDE_TIME, runtime::Transitions::easeInOut);
    comments->animate([c] { return c->y(); }, [c](double v) { c->setY(v); }, h);
    comments->onComplete(runtime::whileAlive(weak_from_this(), [this] {
        commentsView_->setVisible(false);
        inTransition_ = false;
        showingCommentsView_ = false;
    }));
}

// Page 0 holds the stream itself. The extra call is needed because a list already at 0 sends no
// notification.
void PhotoStreamView::scrollToUser() {
    photosList_->setHorizontalScrollPosition(0);
    onListScroll();
}

// Back leaves one level at a time: with the comments open, it is the comments view that decides
// whether to close its strip or itself. Home skips that and leaves the whole screen. A video is
// closed in either case.
void PhotoStreamView::onGoBack(bool returnToMainWindow) {
    closeVideo();
    if (!returnToMainWindow && showingCommentsView_) {
        commentsView_->goBack();
        return;
    }
    if (auto* navigator = WindowNavigator::instance()) navigator->hidePhotoView(returnToMainWindow);
}

// showingCommentsView_ is left as it is, so onShow can bring the comments back if they were open.
void PhotoStreamView::onHide() {
    if (!initialized) return;
    currentList_->setVisible(false);
    backButton_->setEnabled(false);
    if (showingCommentsView_) commentsView_->setVisible(false);
}

void PhotoStreamView::onShow() {
    if (!initialized) return;
    currentList_->setVisible(true);
    backButton_->setEnabled(true);
    if (showingCommentsView_) commentsView_->setVisible(true);
}

// These three are the targets of the tweens started in this class. They are null before
// initialize, hence the test.
void PhotoStreamView::stopAnimations() {
    for (const runtime::DisplayObject* target :
         {static_cast<const runtime::DisplayObject*>(photoArea_.get()),
          static_cast<const runtime::DisplayObject*>(photosListWrapper_.get()),
          static_cast<const runtime::DisplayObject*>(commentsView_.get())}) {
        if (target) juggler_.removeTweens(target);
    }
}

// Tweens go first, because their setters hold raw pointers to the children that the base class
// disposes of. A second call does nothing.
void PhotoStreamView::dispose() {
    if (isDisposed()) return;
    stopAnimations();
    subscriptions_.clear();
    photoStream_.reset();
    Control::dispose();
}

}  // namespace halvane
