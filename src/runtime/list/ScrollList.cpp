/*
 * Scrolls a view over a list's items and keeps renderers bound only for the part in sight. Input
 * from touches, the wheel or code changes the two axes h_ and v_; applyPositions then moves the
 * view port, invalidates the list and sends SCROLL. Validation runs layoutPass, which measures and
 * binds renderers and feeds the content size back into the axes' maxima. While an axis animates,
 * an enter-frame subscription drives advanceTime. SCROLL_START and SCROLL_COMPLETE are paired
 * through scrolling_, so a motion has to be under way before beginScroll and over before
 * completeScrollIfIdle.
 */
#include "runtime/list/ScrollList.h"

#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/events/EnterFrameEvent.h"
#include "runtime/list/StageReach.h"
#include "runtime/scroll/PageSnap.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace halvane::runtime {

namespace {

// A wheel step of 0.3 inch at the default density.
constexpr double DEFAULT_WHEEL_STEP = 0.3 * DragThreshold::DEFAULT_DPI;

}  // namespace

ScrollList::ScrollList() : wheelStep_(DEFAULT_WHEEL_STEP) {
    requestValidation();
    viewPort_ = addChild(std::make_shared<ListDataViewPort>(*this));
    touchSubscription_ = addEventListener<TouchEvent>(TouchEvent::TOUCH, [this](TouchEvent& e) { onTouch(e); });
    // A list off the stage holds no renderers (a row waiting in its list's pool keeps no cells
    // and so no images); it binds them again when it returns.
    removedFromStage_ = addEventListener(Event::REMOVED_FROM_STAGE, [this] {
        // The touch goes first, so that stopScrolling finds no drag and can send SCROLL_COMPLETE
        // for a scroll cut short.
        forgetTouch();
        stopScrolling();
        viewPort_->releaseRenderers();
        invalidate();
    });
}

// The view port is shared and refers back to this list, so it is told to let go in case something
// else still holds it.
ScrollList::~ScrollList() { viewPort_->detachOwner(); }

// ---------------------------------------------------------------------------------------------
// Validation

void ScrollList::invalidate() {
    invalid_ = true;
    requestValidation();
}

void ScrollList::validate() {
    // validating_ turns away a nested call from a factory or listener; what that code invalidates
    // is picked up by the loop below.
    if (validating_ || !invalid_) return;
    // Cleared also when a factory or a listener throws, so the list can lay out again.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{validating_};
    validating_ = true;
    for (int pass = 0; pass < MAX_LAYOUT_PASSES && invalid_; ++pass) {
        // Cleared before the pass, not after it, so that an invalidate() during the pass survives
        // and causes another one.
        invalid_ = false;
        layoutPass();
    }
}

void ScrollList::layoutPass() {
    if (!viewPort_->canBind()) {
        viewPort_->clear();
        if (visible()) updateScrollRange();
        return;
    }
    if (!visible() || !stage()) {
        // A hidden list, or one off the stage, holds no renderers.
        viewPort_->releaseRenderers();
        return;
    }
    // The content size read by updateScrollRange comes from this step, and the range has to be
    // right before the scroll positions are used to choose items.
    viewPort_->prepare(viewWidth_, viewHeight_);
    updateScrollRange();
    // A list that draws outside its view binds what the stage shows of it, also past the view's
    // end where a turn brings more of it into sight (a tilted strip's corner).
    double scrollX = h_.position(), scrollY = v_.position(), width = viewWidth_, height = viewHeight_;
    if (!clipContent_) {
        const bool horizontal = !layout().isVertical();
        const double extent = horizontal ? viewWidth_ : viewHeight_;
        const StageReach reach = StageReach::of(getTransformationMatrix(nullptr), horizontal,
                                                horizontal ? viewHeight_ : viewWidth_,
                                                horizontal ? stage()->stageWidth() : stage()->stageHeight());
        // Widens the range by at most one view length at each end. For a view 400 long with a
        // reach from -50 to 480, before is 50 and after is 80, so items are bound from 50 ahead of
        // the scroll position over a length of 530. A reach smaller than the view does not narrow
        // it.
        const double before = std::clamp(-reach.from, 0.0, extent), after = std::clamp(reach.to - extent, 0.0, extent);
        (horizontal ? scrollX : scrollY) -= before;
        (horizontal ? width : height) += before + after;
    }
    bool moved = false;
    const auto added = viewPort_->refresh(scrollX, scrollY, width, height, moved);
    // Measured sizes moved the items: another pass, here or (past the limit) in the stage's next sweep.
    if (moved) invalidate();
    // Binding may have measured renderers and changed the content size, so the range is computed
    // again before listeners hear of the added ones.
    updateScrollRange();
    viewPort_->announce(added);
}

void ScrollList::updateScrollRange() {
    // Content 1000 wide in a view of 400 scrolls up to 600. Content smaller than the view gives a
    // negative value, which setMaximum turns into 0.
    h_.setMaximum(viewPort_->contentWidth() - viewWidth_);
    v_.setMaximum(viewPort_->contentHeight() - viewHeight_);
    updatePageSizes();
    // Content that shrank under a list at rest pulls the position back into range.
    if (!isDragging()) {
        if (!h_.isAnimating() && h_.isBeyondEdge()) h_.setPosition(h_.clamp(h_.position()));
        if (!v_.isAnimating() && v_.isBeyondEdge()) v_.setPosition(v_.clamp(v_.position()));
    }
    applyPositions();
}

// ---------------------------------------------------------------------------------------------
// Size and drawing

void ScrollList::setSize(double width, double height) {
    // Negative and non-finite sizes become 0 before the comparison, so repeating such a call
    // changes nothing and triggers no layout.
    width = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    height = std::isfinite(height) ? std::max(0.0, height) : 0.0;
    if (width == viewWidth_ && height == viewHeight_) return;
    viewWidth_ = width;
    viewHeight_ = height;
    viewPort_->viewResized();
    updateClip();
    updatePageSizes();
    invalidate();
}

void ScrollList::setWidth(double value) { setSize(value, viewHeight_); }

void ScrollList::setHeight(double value) { setSize(viewWidth_, value); }

void ScrollList::setClipContent(bool value) {
    clipContent_ = value;
    updateClip();
}

void ScrollList::updateClip() {
    if (clipContent_) {
        setClipRect(Rectangle{0, 0, viewWidth_, viewHeight_});
    } else {
        setClipRect(std::nullopt);
    }
}

void ScrollList::setVisible(bool value) {
    DisplayObjectContainer::setVisible(value);
    invalidate();
    if (value) {
        onShow();
        return;
    }
    forgetTouch();
    stopScrolling();
    onHide();
    // Asked again because onHide may have made the list visible once more, in which case its
    // renderers are still needed.
    if (!visible()) viewPort_->releaseRenderers();
}

DisplayObject* ScrollList::hitTest(Point localPoint) {
    if (!visible() || !touchable()) return nullptr;
    if (DisplayObject* target = DisplayObjectContainer::hitTest(localPoint)) return target;
    // Gaps between items and empty space count as the list itself, so a drag can start there too.
    return Rectangle{0, 0, viewWidth_, viewHeight_}.contains(localPoint) ? this : nullptr;
}

Rectangle ScrollList::transformedBounds(const Matrix& localToTarget) const {
    // The bounds are those of the view, not of the content, so they do not change with scrolling
    // or with which renderers are bound.
    return localToTarget.transform(Rectangle{0, 0, viewWidth_, viewHeight_});
}

void ScrollList::dispose() {
    if (isDisposed()) return;
    enterFrame_.reset();
    DisplayObjectContainer::dispose();
}

// ---------------------------------------------------------------------------------------------
// Scrolling options

void ScrollList::setHorizontalScrollPolicy(ScrollPolicy policy) { horizontalPolicy_ = policy; }

void ScrollList::setVerticalScrollPolicy(ScrollPolicy policy) { verticalPolicy_ = policy; }

void ScrollList::setSnapToPages(bool value) {
    forBothAxes([value](auto& s) { s.snapToPages = value; });
}

void ScrollList::setPageWidth(double value) {
    pageWidth_ = value;
    updatePageSizes();
}

void ScrollList::setPageHeight(double value) {
    pageHeight_ = value;
    updatePageSizes();
}

void ScrollList::updatePageSizes() {
    // A page size of zero or less means one page per view, which is why this runs again whenever
    // the view's size changes.
    h_.settings.pageSize = pageWidth_ > 0 ? pageWidth_ : viewWidth_;
    v_.settings.pageSize = pageHeight_ > 0 ? pageHeight_ : viewHeight_;
}

void ScrollList::setSnapScrollPositionsToPixels(bool value) {
    forBothAxes([value](auto& s) { s.snapToPixels = value; });
    // The maxima are rounded differently under pixel snapping, and the next layout pass sets them
    // anew.
    invalidate();
}

void ScrollList::setHasElasticEdges(bool value) {
    forBothAxes([value](auto& s) { s.elasticEdges = value; });
}

void ScrollList::setElasticity(double value) {
    forBothAxes([value](auto& s) { s.elasticity = value; });
}

void ScrollList::setThrowElasticity(double value) {
    forBothAxes([value](auto& s) { s.throwElasticity = value; });
}

void ScrollList::setElasticSnapDuration(double seconds) {
    forBothAxes([seconds](auto& s) { s.springBackDuration = seconds; });
}

void ScrollList::setDecelerationRate(double value) {
    // Written as a negation so that NaN is refused as well. The check comes before either axis is
    // touched, so a throw leaves the old rate in place.
    if (!(value > 0 && value < 1)) throw std::invalid_argument("deceleration rate must lie between 0 and 1");
    forBothAxes([value](auto& s) { s.decelerationRate = value; });
}

void ScrollList::setPageThrowDuration(double seconds) {
    forBothAxes([seconds](auto& s) { s.pageThrowDuration = seconds; });
}

void ScrollList::setMinimumDragDistance(double inches) { dragInches_ = DragThreshold(DragThreshold::DEFAULT_DPI, inches).inches; }

void ScrollList::setDpi(double dpi) { dpi_ = DragThreshold(dpi).dpi; }

DragThreshold ScrollList::threshold() const {
    const Stage* onStage = stage();
    // A density set by setDpi wins over the stage's, and the default serves only while the list
    // has neither. It is looked up on each call, so moving to another stage takes effect.
    return DragThreshold(dpi_ ? *dpi_ : onStage ? onStage->dpi() : DragThreshold::DEFAULT_DPI, dragInches_);
}

// ---------------------------------------------------------------------------------------------
// Scroll position

bool ScrollList::canScroll(ScrollPolicy policy, const ScrollAxis& axis) const {
    // On allows dragging even when the content fits and the maximum is 0; Auto needs something to
    // scroll to.
    switch (policy) {
        case ScrollPolicy::On: return true;
        case ScrollPolicy::Off: return false;
        case ScrollPolicy::Auto: return axis.maximum() > 0;
    }
    return false;
}

bool ScrollList::canScrollHorizontally() const { return canScroll(horizontalPolicy_, h_); }

bool ScrollList::canScrollVertically() const { return canScroll(verticalPolicy_, v_); }

int ScrollList::horizontalPageIndex() const {
    return PageSnap(h_.settings.pageSize, h_.maximum()).nearestPage(h_.position());
}

int ScrollList::verticalPageIndex() const {
    return PageSnap(v_.settings.pageSize, v_.maximum()).nearestPage(v_.position());
}

void ScrollList::setHorizontalScrollPosition(double value) {
    // NaN marks an axis to leave alone, since scrollToPosition skips values that are not finite.
    scrollToPosition(value, std::nan(""), 0);
}

void ScrollList::setVerticalScrollPosition(double value) {
    scrollToPosition(std::nan(""), value, 0);
}

void ScrollList::scrollToPosition(double horizontal, double vertical, double animationDuration) {
    const bool animate = animationDuration > 0;
    if (std::isfinite(horizontal)) h_.animateTo(horizontal, animate ? animationDuration : 0);
    if (std::isfinite(vertical)) v_.animateTo(vertical, animate ? animationDuration : 0);
    // A jump leaves no motion behind, so by itself it sends SCROLL without a start or complete.
    // For an animated move, beginScroll comes before applyPositions to put SCROLL_START ahead of
    // the first SCROLL. A jump that cuts off a running throw still reports SCROLL_COMPLETE below.
    if (h_.isAnimating() || v_.isAnimating()) {
        watchFrames();
        beginScroll();
    }
    applyPositions();
    completeScrollIfIdle();
}

void ScrollList::scrollToPageIndex(int horizontalPage, int verticalPage, double animationDuration) {
    scrollToPosition(PageSnap(h_.settings.pageSize, h_.maximum()).positionOf(horizontalPage),
                     PageSnap(v_.settings.pageSize, v_.maximum()).positionOf(verticalPage), animationDuration);
}

void ScrollList::stopScrolling() {
    // The finger may still be down. This flag makes moveTouch ignore the rest of that touch, which
    // would otherwise start a new drag at once.
    if (isDragging()) dragStopped_ = true;
    dragH_ = dragV_ = false;
    h_.stop();
    v_.stop();
    enterFrame_.reset();
    applyPositions();
    completeScrollIfIdle();
}

void ScrollList::beginScroll() {
    if (scrolling_) return;
    // Set before the event goes out, so a listener that scrolls the list does not cause a second
    // SCROLL_START.
    scrolling_ = true;
    dispatchEventWith(SCROLL_START);
}

void ScrollList::completeScrollIfIdle() {
    // A finger holding the content still counts as scrolling, as does either axis in motion, so a
    // scroll ends once for both axes together.
    if (!scrolling_ || isDragging() || h_.isAnimating() || v_.isAnimating()) return;
    enterFrame_.reset();
    scrolling_ = false;
    dispatchEventWith(SCROLL_COMPLETE);
}

void ScrollList::watchFrames() {
    // One subscription serves both axes; a second would advance them twice per frame.
    if (enterFrame_.active()) return;
    enterFrame_ = addEventListener<EnterFrameEvent>(Event::ENTER_FRAME,
                                                    [this](EnterFrameEvent& e) { advanceTime(e.passedTime()); });
}

void ScrollList::advanceTime(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    h_.advance(seconds);
    v_.advance(seconds);
    // The last SCROLL, with the resting position, goes out before SCROLL_COMPLETE.
    applyPositions();
    completeScrollIfIdle();
}

void ScrollList::applyPositions() {
    const double h = h_.position(), v = v_.position();
    if (h == shownH_ && v == shownV_) return;
    // Recorded before the event, so a listener that calls back in with an unchanged position stops
    // at the check above instead of recursing.
    shownH_ = h;
    shownV_ = v;
    // The content moves against the scroll position: at 120 the view port sits at -120. Other
    // items may now be in sight, hence the new layout.
    viewPort_->setPosition(-h, -v);
    invalidate();
    dispatchEventWith(SCROLL);
}

// ---------------------------------------------------------------------------------------------
// Wheel

bool ScrollList::acceptsWheel(double dx, double dy) const {
    return (dy != 0 && canScrollVertically()) || (dx != 0 && canScrollHorizontally());
}

bool ScrollList::scrollByWheel(double dx, double dy) {
    if (!acceptsWheel(dx, dy)) return false;
    // The wheel is reported as used but has no effect, so it does not fight the finger for the
    // position.
    if (isDragging()) return true;
    auto step = [this](ScrollAxis& axis, double steps) {
        // Steps count from where the current motion will rest, so quick turns add up. With a wheel
        // step of 50 at position 100, two fast turns aim for 150 and then 200, even if the first
        // has barely begun.
        const double from = axis.restPosition();
        double target;
        if (axis.settings.snapToPages && axis.settings.pageSize > 0) {
            const PageSnap pages(axis.settings.pageSize, axis.maximum());
            // Any turn moves at least one page: 0.3 rounds to 0 but is raised to 1, while -2.6
            // gives -3.
            const int turn = steps > 0 ? std::max(1, static_cast<int>(std::lround(steps)))
                                       : std::min(-1, static_cast<int>(std::lround(steps)));
            target = pages.positionOf(pages.nearestPage(from) + turn);
        } else {
            target = axis.clamp(from + steps * wheelStep_);
        }
        if (target != axis.position()) axis.animateTo(target, WHEEL_SCROLL_DURATION);
    };
    // The vertical delta is negated and the horizontal one is not: a positive dy lowers the
    // vertical position, a positive dx raises the horizontal one.
    if (dy != 0 && canScrollVertically()) step(v_, -dy);
    if (dx != 0 && canScrollHorizontally()) step(h_, dx);
    if (h_.isAnimating() || v_.isAnimating()) {
        watchFrames();
        beginScroll();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Touches

void ScrollList::onTouch(TouchEvent& event) {
    // One finger is followed at a time; others that land meanwhile are ignored until touchId_ is
    // negative again.
    if (touchId_ < 0) {
        if (const Touch* began = event.getTouch(this, TouchPhase::Began)) beginTouch(*began);
        return;
    }
    const Touch* touch = nullptr;
    for (auto& t : event.touches()) {
        if (t.id() == touchId_) touch = &t;
    }
    if (!touch) {
        // The touch ended without this list hearing it (e.g. the list was taken off its chain).
        forgetTouch();
        return;
    }
    if (touch->phase() == TouchPhase::Moved) {
        moveTouch(*touch);
    } else if (touch->phase() == TouchPhase::Ended) {
        endTouch(*touch);
    }
}

void ScrollList::beginTouch(const Touch& touch) {
    Stage* onStage = stage();
    if (!onStage) return;
    DisplayObject* claimant = onStage->touchProcessor().touchClaimant(touch.id());
    // A touch already claimed by another object is not followed at all.
    if (claimant && claimant != this) return;
    touchId_ = touch.id();
    const Point local = touch.getLocation(*this);
    touchStart_ = local;
    axisDecided_ = false;
    dragStopped_ = false;
    dragH_ = dragV_ = false;
    velocity_.clear();
    velocity_.addSample(touch.timestamp(), local);
    // A touch on moving content catches it and drags it on at once.
    if ((h_.isAnimating() || v_.isAnimating()) && onStage->touchProcessor().claimTouch(touch.id(), *this)) {
        startDrag(local);
    }
}

void ScrollList::moveTouch(const Touch& touch) {
    const Point local = touch.getLocation(*this);
    velocity_.addSample(touch.timestamp(), local);
    if (dragStopped_) return;
    if (!isDragging() && !tryStartDrag(touch, local)) return;
    // Starting the drag sends SCROLL_START, and a listener may have stopped the list in response.
    if (!isDragging()) return;
    // A finger that goes from 200 to 150 gives +50 and scrolls forward. Locations are in the
    // list's own coordinates, which do not shift as the view port moves, so the offset stays a
    // total since the drag began.
    if (dragH_) h_.dragBy(dragOrigin_.x - local.x);
    if (dragV_) v_.dragBy(dragOrigin_.y - local.y);
    applyPositions();
}

// False can mean two things: the touch is still being watched and may start a drag later, or it
// was forgotten because another object holds it or the claim failed.
bool ScrollList::tryStartDrag(const Touch& touch, Point local) {
    Stage* onStage = stage();
    if (!onStage) return false;
    TouchProcessor& touches = onStage->touchProcessor();
    DisplayObject* claimant = touches.touchClaimant(touch.id());
    if (claimant && claimant != this) {
        // Another list took it.
        forgetTouch();
        return false;
    }
    const double dx = local.x - touchStart_.x, dy = local.y - touchStart_.y;
    const DragThreshold threshold = this->threshold();
    const DragAxis axis = threshold.startingAxis(dx, dy);
    if (axis == DragAxis::None) return false;
    const bool horizontal = canScrollHorizontally() && threshold.passed(dx);
    const bool vertical = canScrollVertically() && threshold.passed(dy);
    // The movement that first passes the threshold decides: when it goes along this list's
    // axis the list takes the touch, otherwise a list across it may. Later movement along this
    // list's axis takes a touch that nobody took.
    const bool decidingNow = !axisDecided_;
    axisDecided_ = true;
    // On a list that scrolls only vertically, a swipe that first passes the threshold sideways is
    // not taken, leaving it to a horizontal list. If nobody claims it and the finger later passes
    // the threshold vertically, this list takes it then.
    const bool take = decidingNow ? (axis == DragAxis::Horizontal ? horizontal : vertical) : (horizontal || vertical);
    if (!take) return false;
    if (!canStartScrolling() || !touches.claimTouch(touch.id(), *this)) {
        forgetTouch();
        return false;
    }
    startDrag({threshold.dragOrigin(touchStart_.x, dx), threshold.dragOrigin(touchStart_.y, dy)});
    return true;
}

void ScrollList::startDrag(Point origin) {
    dragOrigin_ = origin;
    // Both scrollable axes follow the finger, whichever one started the drag.
    dragH_ = canScrollHorizontally();
    dragV_ = canScrollVertically();
    h_.beginDrag();
    v_.beginDrag();
    // beginDrag has ended the motion on both axes, so there is nothing left to advance per frame.
    enterFrame_.reset();
    beginScroll();
}

void ScrollList::endTouch(const Touch& touch) {
    // The drag state is copied because forgetTouch clears it. It has to be cleared before the end
    // of this method, or completeScrollIfIdle would still see a drag and hold back
    // SCROLL_COMPLETE.
    const bool wasDragging = isDragging() && !dragStopped_;
    const bool horizontal = dragH_, vertical = dragV_;
    const Point local = touch.getLocation(*this);
    velocity_.addSample(touch.timestamp(), local);
    // A cancelled touch releases with no speed, so the content is not thrown but still settles on
    // a page or an edge.
    const Point fingerVelocity = touch.cancelled() ? Point{} : velocity_.velocity(touch.timestamp());
    forgetTouch();
    if (!wasDragging) return;
    // The content moves against the finger's scroll direction: a finger moving left scrolls right.
    if (horizontal) h_.release(-fingerVelocity.x);
    if (vertical) v_.release(-fingerVelocity.y);
    applyPositions();
    if (h_.isAnimating() || v_.isAnimating()) watchFrames();
    completeScrollIfIdle();
}

void ScrollList::forgetTouch() {
    // A negative id lets onTouch accept the next touch that begins. The axes and scrolling_ are
    // left as they are.
    touchId_ = -1;
    dragH_ = dragV_ = false;
    dragStopped_ = false;
    axisDecided_ = false;
    velocity_.clear();
}

}  // namespace halvane::runtime
