/*
 * Shows a photo's comments, newest first, in a scrolling list and slides a writer's photo strip
 * over them when a row's picture is tapped. showComments fills the list; onHide saves the scroll
 * position and unbinds it, and onShow puts both back. One frame listener drives the strip's tweens
 * and follows the slide of the screen itself: watchFrames starts it and onFrame ends it after
 * enough quiet frames. The strip's state decides what a back step does and what is restored after
 * the view was covered.
 */
#include "PhotoStreamView/CommentsView.h"

#include "model/PhotoEvent.h"

#include "PhotoStreamView/CommentControl.h"
#include "PhotoStreamView/CommentsListItemRenderer.h"
#include "PhotoStreamView/CommentsListLayout.h"
#include "PhotoStreamView/PhotoStreamScreen.h"
#include "app/Constants.h"
#include "controls/ButtonTap.h"
#include "graphics/ImageRepository.h"
#include "model/Comment.h"
#include "model/Photo.h"
#include "model/User.h"
#include "model/UsersAndTagsCache.h"
#include "runtime/animation/Transitions.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/events/EnterFrameEvent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace halvane {
CommentsView::CommentsView(PhotoStreamScreen& photoStreamView) : photoStreamView_(photoStreamView) {}

void CommentsView::initialize() {
    Control::initialize();
    runtime::Stage* stage = this->stage();
    const double stageWidth = stage ? stage->stageWidth() : 0;
    const double stageHeight = stage ? stage->stageHeight() : 0;
    // The width and the row gap are worked out only here, so the view should be on the stage by
    // now. A stage 1000 wide gives a list of 900, which validateSize centres with 50 on either
    // side.
    viewWidth_ = static_cast<int>(stageWidth * 0.9);

    commentList_ = addChild(std::make_shared<runtime::ScrollList>());
    auto layout = std::make_shared<CommentsListLayout>();
    // Row heights differ with the length of the comments, so one row's height cannot stand for the
    // rest.
    layout->setHasVariableItemDimensions(true);
    layout->setVisibleHeight([this] { return listHeightOnStage(); });
    layout->setGap(stageHeight * 0.02);
    commentList_->setLayout(layout);
    commentList_->setHorizontalScrollPolicy(runtime::ScrollPolicy::Off);
    commentList_->setSnapScrollPositionsToPixels(true);
    commentList_->setItemRendererFactory(
        [this]() -> std::shared_ptr<runtime::IListItemRenderer> { return std::make_shared<CommentsListItemRenderer>(*this); });

    upButton_ = addChild(std::make_shared<ImageButton>(ImageRepository::instance().backTexture));
    upButton_->setSize();
    upButton_->setRotation(std::numbers::pi / 2);
    runtime::DisplayObject* up = upButton_.get();
    subscriptions_ += upButton_->addEventListener<runtime::TouchEvent>(
        runtime::TouchEvent::TOUCH, [this, up](runtime::TouchEvent& e) {
            if (isTapEnd(e, *up)) photoStreamView_.hideCommentsView();
        });

    emptyLabel_ = addChild(std::make_shared<FTELabel>(EMPTY_FONT_SIZE, "Halvane", CommentControl::USER_NAME_AND_TIME_COLOR));
    emptyLabel_->setCentredLines(true);
    emptyLabel_->setText(NO_COMMENTS_TEXT);
    emptyLabel_->setTouchable(false);
    emptyLabel_->setVisible(false);

    // Added last, so that while visible it lies over the list, the button and the empty label.
    // Inside it the background comes first, which keeps the strip above the dimming.
    userPhotoStripContainer_ = addChild(std::make_shared<runtime::DisplayObjectContainer>());
    userPhotoStripContainer_->setVisible(false);
    userPhotoStripBackground_ = userPhotoStripContainer_->addChild(std::make_shared<runtime::Quad>(stageWidth, stageHeight, 0xFFFFFF));
    userPhotoStripBackground_->setAlpha(0);
    runtime::DisplayObject* dim = userPhotoStripBackground_.get();
    subscriptions_ += userPhotoStripBackground_->addEventListener<runtime::TouchEvent>(
        runtime::TouchEvent::TOUCH, [this, dim](runtime::TouchEvent& e) {
            if (isTapEnd(e, *dim)) hideStrip();
        });
    userPhotoStrip_ = userPhotoStripContainer_->addChild(std::make_shared<Negative>());

}

void CommentsView::watchFrames() {
    // Callers may ask at any time: a listener already running is left alone, so frames are not
    // counted twice.
    if (!initialized || enterFrame_.active()) return;
    quietFrames_ = 0;
    enterFrame_ = addEventListener<runtime::EnterFrameEvent>(runtime::Event::ENTER_FRAME,
                                                             [this](runtime::EnterFrameEvent& e) { onFrame(e.passedTime()); });
}

void CommentsView::onFrame(double seconds) {
    advanceTweens(seconds);
    // Called on its own line rather than inside the condition, because it also invalidates the
    // list and has to run while a tween is active.
    const bool moved = followSlide();
    if (dimTween_ || slideTween_ || moved) {
        quietFrames_ = 0;
        return;
    }
    // At rest the loop may sleep: a slide or the writer's strip watches the frames again. A slide
    // that begins a frame after its screen was shown is still seen.
    if (++quietFrames_ >= QUIET_FRAMES_BEFORE_REST) enterFrame_.reset();
}

void CommentsView::showComments(const std::shared_ptr<Photo>& photo) {
    validate();
    hideStripAtOnce();
    // The saved photo is held weakly, so remembering a position does not keep the photo alive.
    // Null is tested separately, since it would otherwise equal a saved photo that is gone.
    stripWasShown_ = false;
    // The position saved at the last hide belongs to that photo; another one opens at its newest.
    if (!photo || photo != positionPhoto_.lock()) commentsListScrollingPosition_ = 0;
    photo_ = photo;
    listComments();
    // A photo of a list answer holds its latest few: the rest come in while the screen shows.
    photoComments_.reset();
    // The listener is in place before the load starts, so an answer given during the call is not
    // missed.
    if (photo_ && !photo_->holdsAllComments()) {
        photoComments_ = photo_->addEventListener(PhotoEvent::COMMENTS_LOADED, [this] { onAllCommentsLoaded(); });
        photo_->loadAllComments();
    }
    if (!commentList_) return;
    commentList_->setDataProvider(comments_);
    // The rows are laid out first so that the list knows its content before it is scrolled; the
    // second validate binds the rows at the new position. NaN stands in for the horizontal
    // position, as the list scrolls only vertically.
    commentList_->validate();
    commentList_->scrollToPosition(std::numeric_limits<double>::quiet_NaN(), commentsListScrollingPosition_);
    commentList_->validate();
    watchFrames();
}

void CommentsView::listComments() {
    std::vector<runtime::ListItem> items;
    if (photo_) {
        items.reserve(photo_->comments.size());
        // The photo keeps its newest comment last, so A, B, C is listed as C, B, A. A null photo
        // leaves the list empty.
        for (auto it = photo_->comments.rbegin(); it != photo_->comments.rend(); ++it) items.emplace_back(*it);
    }
    // The same collection object is refilled, so a list already bound to it needs no new data
    // provider.
    comments_->setItems(std::move(items));
    showWhetherEmpty();
}

void CommentsView::showWhetherEmpty() {
    if (!emptyLabel_) return;
    // A photo that has no comments yet but is still loading shows no label, as some may be on the
    // way.
    emptyLabel_->setVisible(photo_ && photo_->comments.empty() && photo_->holdsAllComments());
}

void CommentsView::onAllCommentsLoaded() {
    // One answer is enough; showComments subscribes again when another photo needs it.
    photoComments_.reset();
    // Read before the items are replaced, since the refill may move the list.
    const double position = commentList_ ? commentList_->verticalScrollPosition() : 0;
    listComments();
    // No data provider means the view was hidden meanwhile. The full comments already wait in
    // comments_, and onShow binds them with the saved position.
    if (!commentList_ || !commentList_->dataProvider()) return;
    commentList_->validate();
    // The newest stay on top; a list the user has scrolled stays where it was.
    commentList_->scrollToPosition(std::numeric_limits<double>::quiet_NaN(), position);
}

void CommentsView::validateSize() {
    runtime::Stage* stage = this->stage();
    if (!stage || !commentList_) return;
    const double stageWidth = stage->stageWidth();
    const double stageHeight = stage->stageHeight();
    const double d = Constants::DISTANCE_BETWEEN_CONTROLS;

    // The turned button's bounds: bottom-left corner d from the left and bottom edges.
    upButton_->setPosition(0, 0);
    // Measured with the button at 0, 0, so the bounds hold only the offset caused by the rotation.
    // With d = 10 and bounds starting at x = -40, the button is put at x = 50 and its visible edge
    // lands at 10.
    const runtime::Rectangle upBounds = upButton_->getBounds(this);
    upButton_->setPosition(d - upBounds.x, stageHeight - d - upBounds.height - upBounds.y);

    // Leaves 2d above the list, d between list and button, and d below the button. For a stage
    // 1000 high, d = 10 and a button 50 high, the list is 910 high and runs from 20 to 930, and
    // the button from 940 to 990.
    commentList_->setSize(viewWidth_, static_cast<int>(stageHeight - 4 * d - upBounds.height));
    commentList_->setPosition(static_cast<int>((stageWidth - viewWidth_) / 2), 2 * d);
    emptyLabel_->setMaxSize(viewWidth_);
    // The label is validated after its maximum width is set, so the centring below uses the size
    // of the text as finally laid out.
    emptyLabel_->validate();
    emptyLabel_->setPosition(int((stageWidth - emptyLabel_->width()) / 2), int((stageHeight - emptyLabel_->height()) / 2));

    if (userPhotoStripBackground_->width() != stageWidth || userPhotoStripBackground_->height() != stageHeight) {
        userPhotoStripBackground_->readjustSize(stageWidth, stageHeight);
    }
    userPhotoStrip_->setExplicitWidth(static_cast<int>(stageWidth));
}

void CommentsView::onUserProfileImageClick(const std::shared_ptr<Comment>& comment, runtime::Point commentPosition,
                                           runtime::Point profilePictureSize) {
    runtime::Stage* stage = this->stage();
    if (!comment || !stage || !userPhotoStrip_) return;
    const double stageWidth = stage->stageWidth();
    const double stageHeight = stage->stageHeight();
    std::shared_ptr<User> writer = UsersAndTagsCache::instance().getUserByComment(*comment);
    userPhotoStrip_->setExplicitWidth(static_cast<int>(stageWidth));
    userPhotoStrip_->validate();
    userPhotoStrip_->loadPhotoStream(writer);
    userPhotoStrip_->validate();

    const double stripHeight = Constants::STRIP_HEIGHT;
    const runtime::Point rowInView = globalToLocal(commentPosition);
    // Centres the strip on the writer's picture, which sits at the top of its row, then keeps it
    // on the stage. With a strip of 200, a picture of 60 and a stage 1000 high, a row at 400 gives
    // 330, a row at 20 gives -50 and so 0, and a row at 950 gives 880 and so 800.
    double y = std::max(0.0, rowInView.y + profilePictureSize.y / 2 - stripHeight / 2);
    y = std::min(y, stageHeight - stripHeight);
    userPhotoStrip_->setY(static_cast<int>(y));
    showStrip();
}

void CommentsView::showStrip() {
    // A slide-out still running is dropped first; its completion would hide the strip that is
    // about to come in.
    stopStripTweens();
    runtime::Stage* stage = this->stage();
    const double stageWidth = stage ? stage->stageWidth() : 0;
    revealStrip();
    stripState_ = StripState::SlidingIn;
    runtime::Quad* dim = userPhotoStripBackground_.get();
    runtime::DisplayObject* strip = userPhotoStrip_.get();
    dimTween_ = std::make_shared<runtime::Tween>(userPhotoStripBackground_, STRIP_SLIDE_DURATION, runtime::Transitions::linear);
    dimTween_->animateFromTo([dim](double a) { dim->setAlpha(a); }, 0, DIM_ALPHA);
    slideTween_ = std::make_shared<runtime::Tween>(userPhotoStrip_, STRIP_SLIDE_DURATION, runtime::Transitions::easeOut);
    slideTween_->animateFromTo([strip](double x) { strip->setX(x); }, stageWidth, 0);
    slideTween_->onComplete([this] { stripState_ = StripState::Shown; });
    // Sets the starting look now, so a frame drawn before the first tween step does not show the
    // strip where it last stood.
    dim->setAlpha(0);
    strip->setX(stageWidth);
    watchFrames();
}

void CommentsView::hideStrip() {
    // A second tap while the strip is leaving does not restart the slide.
    if (stripState_ == StripState::Hidden || stripState_ == StripState::SlidingOut) return;
    stopStripTweens();
    runtime::Stage* stage = this->stage();
    const double stageWidth = stage ? stage->stageWidth() : 0;
    stripState_ = StripState::SlidingOut;
    // The comments take touches again while the strip leaves.
    userPhotoStripContainer_->setTouchable(false);
    runtime::Quad* dim = userPhotoStripBackground_.get();
    runtime::DisplayObject* strip = userPhotoStrip_.get();
    dimTween_ = std::make_shared<runtime::Tween>(userPhotoStripBackground_, STRIP_SLIDE_DURATION, runtime::Transitions::linear);
    // Both tweens start from the current values, so a strip caught halfway in, say at x = 300,
    // leaves from there without a jump.
    dimTween_->animate([dim] { return dim->alpha(); }, [dim](double a) { dim->setAlpha(a); }, 0);
    slideTween_ = std::make_shared<runtime::Tween>(userPhotoStrip_, STRIP_SLIDE_DURATION, runtime::Transitions::easeIn);
    slideTween_->animate([strip] { return strip->x(); }, [strip](double x) { strip->setX(x); }, stageWidth);
    slideTween_->onComplete([this] { hideStripAtOnce(); });
    watchFrames();
}

void CommentsView::hideStripAtOnce() {
    stopStripTweens();
    stripState_ = StripState::Hidden;
    // The tweens and the state are reset even before initialize has made the children; the rest
    // needs them.
    if (!userPhotoStripContainer_) return;
    userPhotoStripContainer_->setVisible(false);
    // A strip out of sight gives its photos back.
    if (userPhotoStrip_->photosList()) userPhotoStrip_->photosList()->setVisible(false);
}

void CommentsView::revealStrip() {
    userPhotoStripContainer_->setVisible(true);
    // Undoes what hideStrip did: a strip asked for again while it was sliding out would otherwise
    // ignore touches.
    userPhotoStripContainer_->setTouchable(true);
    if (userPhotoStrip_->photosList()) userPhotoStrip_->photosList()->setVisible(true);
}

void CommentsView::stopStripTweens() {
    dimTween_.reset();
    slideTween_.reset();
}

void CommentsView::advanceTweens(double seconds) {
    // Held while advanced: a completion may replace or drop them.
    auto dim = dimTween_;
    auto slide = slideTween_;
    if (dim && !dim->isFinished()) dim->advanceTime(seconds);
    if (slide && !slide->isFinished()) slide->advanceTime(seconds);
    // Only the tween that was advanced is dropped. If its completion has put a new one in its
    // place, the new one stays.
    if (dimTween_ == dim && dim && dim->isFinished()) dimTween_.reset();
    if (slideTween_ == slide && slide && slide->isFinished()) slideTween_.reset();
}

double CommentsView::listHeightOnStage() const {
    runtime::Stage* stage = commentList_ ? commentList_->stage() : nullptr;
    // Off the stage there is no limit to apply. On it, a list whose top is at 900 on a stage 1000
    // high gets 100, so only rows in its first 100 are laid out.
    if (!stage) return std::numeric_limits<double>::infinity();
    return stage->stageHeight() - commentList_->localToGlobal({0, 0}).y;
}

bool CommentsView::followSlide() {
    if (!commentList_ || !visible()) return false;
    // Rows come into sight as the screen slides: the list binds them when it moves.
    const double top = commentList_->localToGlobal({0, 0}).y;
    // A resting screen gives the same value each frame, so plain equality is enough. True counts
    // as movement and keeps the frame listener alive.
    if (top == listTopOnStage_) return false;
    listTopOnStage_ = top;
    commentList_->invalidate();
    return true;
}

void CommentsView::goBack() {
    // The first step back closes the strip and the next one the screen. A strip already sliding
    // out does not hold the screen open.
    if (stripState_ == StripState::SlidingIn || stripState_ == StripState::Shown) {
        hideStrip();
        return;
    }
    photoStreamView_.hideCommentsView();
}

void CommentsView::onHide() {
    if (!initialized || !commentList_) return;
    // Saved before the data provider is taken away below, as an emptied list has no position worth
    // keeping. The photo is saved with it, so showComments can tell whether the position still
    // applies.
    commentsListScrollingPosition_ = static_cast<int>(commentList_->verticalScrollPosition());
    positionPhoto_ = photo_;
    stripWasShown_ = stripState_ != StripState::Hidden;
    if (stripWasShown_) {
        // Covered mid-slide, it comes back where the slide was going.
        if (stripState_ == StripState::SlidingOut) stripWasShown_ = false;
        hideStripAtOnce();
    }
    // Unbinding lets the rows give their pictures back. The items stay in comments_ for onShow.
    commentList_->setDataProvider(nullptr);
}

void CommentsView::onShow() {
    if (!initialized || !commentList_) return;
    watchFrames();
    commentList_->setDataProvider(comments_);
    commentList_->validate();
    commentList_->scrollToPosition(std::numeric_limits<double>::quiet_NaN(), commentsListScrollingPosition_);
    // The strip returns at its end position without a slide, since onHide cut the tweens and may
    // have left it partway. Its height on the screen is still the one set by the last tap.
    if (stripWasShown_) {
        stripWasShown_ = false;
        revealStrip();
        userPhotoStripBackground_->setAlpha(DIM_ALPHA);
        userPhotoStrip_->setX(0);
        stripState_ = StripState::Shown;
    }
    validate();
}

void CommentsView::dispose() {
    // Tweens, frame listener and touch subscriptions call back into this view through bare
    // pointers, so they go before the base class disposes of the control.
    stopStripTweens();
    enterFrame_.reset();
    subscriptions_.clear();
    Control::dispose();
}

}  // namespace halvane
