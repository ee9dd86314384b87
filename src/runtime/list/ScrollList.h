#pragma once

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/list/ListDataViewPort.h"
#include "runtime/list/ScrollAxis.h"
#include "runtime/list/ScrollPolicy.h"
#include "runtime/scroll/DragThreshold.h"
#include "runtime/scroll/VelocityTracker.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace halvane::runtime {

class TouchEvent;
class Touch;

// A virtualised, scrolling list: it binds a small pool of item renderers to the items of a
// collection that are in view, places them with a layout, and scrolls by touch (drag threshold,
// throw, elastic edges, page snapping), by the wheel and by code.
//
// Layout is lazy: changes invalidate the list and validate() (run by the stage before drawing,
// or by the owner when it needs the result at once) binds, measures and places the renderers.
// Motion is driven by "enterFrame" (or advanceTime), so tests step it exactly.
//
// Lists nested across each other (a horizontal list in a row of a vertical one) share touches:
// each watches the touches that begin inside it, and the first whose axis the movement decides
// claims the touch on the stage's touch processor; the others then leave it alone, and a claimed
// touch is no tap for the renderers under it.
//
// Notifications: "scroll" (either position changed), "scrollStart", "scrollComplete",
// "rendererAdd" / "rendererRemove" (RendererEvent), "change" (the selected index changed).
class ScrollList : public DisplayObjectContainer {
public:
    static constexpr std::string_view SCROLL = Event::SCROLL;
    static constexpr std::string_view SCROLL_START = Event::SCROLL_START;
    static constexpr std::string_view SCROLL_COMPLETE = Event::SCROLL_COMPLETE;
    static constexpr std::string_view RENDERER_ADD = "rendererAdd";
    static constexpr std::string_view RENDERER_REMOVE = "rendererRemove";
    // How long a wheel step or page glides, in seconds.
    static constexpr double WHEEL_SCROLL_DURATION = 0.25;
    // Layout passes per validation at most, while measured sizes keep moving the items.
    static constexpr int MAX_LAYOUT_PASSES = 4;

    ScrollList();
    ~ScrollList() override;

    // --- Items and renderers

    const std::shared_ptr<ListCollection>& dataProvider() const { return viewPort_->dataProvider(); }
    // Null shows nothing: the next validation unbinds and disposes every renderer.
    void setDataProvider(std::shared_ptr<ListCollection> collection) { viewPort_->setDataProvider(std::move(collection)); }
    const ItemRendererFactory& itemRendererFactory() const { return viewPort_->itemRendererFactory(); }
    // A new factory disposes the renderers made by the old one.
    void setItemRendererFactory(ItemRendererFactory factory) { viewPort_->setItemRendererFactory(std::move(factory)); }
    // The item measured for the size of items not shown yet; empty: the first item.
    const ListItem& typicalItem() const { return viewPort_->typicalItem(); }
    void setTypicalItem(ListItem item) { viewPort_->setTypicalItem(std::move(item)); }
    // One layout serves one list.
    ListLayout& layout() const { return viewPort_->layout(); }
    // Null restores a vertical layout.
    void setLayout(std::shared_ptr<ListLayout> layout) { viewPort_->setLayout(std::move(layout)); }

    // The renderers bound to items, by index.
    std::vector<IListItemRenderer*> activeItemRenderers() const { return viewPort_->activeItemRenderers(); }
    // The renderer bound to the item at index, or null.
    IListItemRenderer* itemRendererAt(int index) const { return viewPort_->itemRendererAt(index); }
    // Renderers kept for reuse, bound to nothing.
    int pooledItemRendererCount() const { return viewPort_->pooledItemRendererCount(); }

    bool isSelectable() const { return viewPort_->isSelectable(); }
    void setIsSelectable(bool value) { viewPort_->setIsSelectable(value); }
    // -1: none. Renderers that become selected select their index; "change" follows.
    int selectedIndex() const { return viewPort_->selectedIndex(); }
    void setSelectedIndex(int index) { viewPort_->setSelectedIndex(index); }

    // --- Size and drawing

    // The size of the view; the content scrolls inside it.
    void setSize(double width, double height);
    void setWidth(double value) override;
    void setHeight(double value) override;
    double viewWidth() const { return viewWidth_; }
    double viewHeight() const { return viewHeight_; }
    // On (default): content outside the view is neither drawn nor touchable.
    bool clipContent() const { return clipContent_; }
    void setClipContent(bool value);

    // --- Scrolling options

    ScrollPolicy horizontalScrollPolicy() const { return horizontalPolicy_; }
    void setHorizontalScrollPolicy(ScrollPolicy policy);
    ScrollPolicy verticalScrollPolicy() const { return verticalPolicy_; }
    void setVerticalScrollPolicy(ScrollPolicy policy);
    bool snapToPages() const { return h_.settings.snapToPages; }
    void setSnapToPages(bool value);
    // Zero or less: the view's width (height).
    double pageWidth() const { return pageWidth_; }
    void setPageWidth(double value);
    double pageHeight() const { return pageHeight_; }
    void setPageHeight(double value);
    bool snapScrollPositionsToPixels() const { return h_.settings.snapToPixels; }
    void setSnapScrollPositionsToPixels(bool value);
    bool hasElasticEdges() const { return h_.settings.elasticEdges; }
    void setHasElasticEdges(bool value);
    double elasticity() const { return h_.settings.elasticity; }
    void setElasticity(double value);
    double throwElasticity() const { return h_.settings.throwElasticity; }
    void setThrowElasticity(double value);
    double elasticSnapDuration() const { return h_.settings.springBackDuration; }
    void setElasticSnapDuration(double seconds);
    double decelerationRate() const { return h_.settings.decelerationRate; }
    // Throws std::invalid_argument outside (0, 1).
    void setDecelerationRate(double value);
    double pageThrowDuration() const { return h_.settings.pageThrowDuration; }
    void setPageThrowDuration(double seconds);
    // How far a touch moves before it drags, in inches, at the screen's density (dpi): the
    // stage's unless set here.
    double minimumDragDistance() const { return dragInches_; }
    void setMinimumDragDistance(double inches);
    double dpi() const { return threshold().dpi; }
    void setDpi(double dpi);
    // The drag threshold at that density.
    DragThreshold threshold() const;
    // Pixels per wheel step when the list does not snap to pages.
    double wheelStepSize() const { return wheelStep_; }
    void setWheelStepSize(double pixels) { wheelStep_ = pixels; }

    // --- Scroll position

    double horizontalScrollPosition() const { return h_.position(); }
    double verticalScrollPosition() const { return v_.position(); }
    // At once, without animation.
    void setHorizontalScrollPosition(double value);
    void setVerticalScrollPosition(double value);
    // As of the last validation.
    double maxHorizontalScrollPosition() const { return h_.maximum(); }
    double maxVerticalScrollPosition() const { return v_.maximum(); }
    int horizontalPageIndex() const;
    int verticalPageIndex() const;
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

    // Moves to the position (a NaN leaves that axis alone), at once when animationDuration is not
    // positive, otherwise eased over that many seconds between "scrollStart" and "scrollComplete".
    void scrollToPosition(double horizontal, double vertical, double animationDuration = 0);
    void scrollToPageIndex(int horizontalPage, int verticalPage, double animationDuration = 0);
    // Ends a drag, throw, snap or animation where it is (onto the edge if beyond it). The touch
    // that was dragging moves nothing more and stays claimed, so it is no tap either.
    void stopScrolling();
    // From the start of a drag or animated move until everything has come to rest.
    bool isScrolling() const { return scrolling_; }
    bool isDragging() const { return dragH_ || dragV_; }

    // A turn of the mouse wheel, in steps (SDL's sign: dy > 0 away from the user, which scrolls up;
    // dx > 0 to the right). dy scrolls a list that can scroll vertically, dx one that can scroll
    // horizontally (the input layer turns Shift+wheel into dx). False when this list can use
    // neither.
    bool scrollByWheel(double dx, double dy);
    bool acceptsWheel(double dx, double dy) const;

    // Advances the motion (throw, snap, spring back, animation) by seconds. The list calls it on
    // "enterFrame" while something moves.
    void advanceTime(double seconds);

    // --- Layout

    void invalidate();
    bool isInvalid() const { return invalid_; }
    // Binds, measures and places the renderers now if anything changed. Only a visible list on
    // the stage binds renderers.
    void validate();

    void validateForRender() override { validate(); }
    // Hiding stops scrolling, runs onHide(), then releases every renderer still bound; showing
    // runs onShow() and binds renderers again at the next validation. Both run on every
    // assignment, also when the value does not change.
    void setVisible(bool value) override;
    // The whole view takes touches, also where no renderer is.
    DisplayObject* hitTest(Point localPoint) override;
    // The view's rectangle.
    Rectangle transformedBounds(const Matrix& localToTarget) const override;
    void dispose() override;
    std::string className() const override { return "ScrollList"; }

protected:
    // Hooks of setVisible. onHide runs while the renderers are still bound (a subclass can save
    // what they show, or set the collection aside).
    virtual void onShow() {}
    virtual void onHide() {}
    // Asked when a touch is about to start a drag; false leaves the touch to others and the list
    // still. (A "scrollStart" listener may instead call stopScrolling.)
    virtual bool canStartScrolling() { return true; }

private:
    void layoutPass();
    void updateScrollRange();

    void onTouch(TouchEvent& event);
    void beginTouch(const Touch& touch);
    void moveTouch(const Touch& touch);
    void endTouch(const Touch& touch);
    bool tryStartDrag(const Touch& touch, Point local);
    // The drag counts from origin (the finger less the threshold, or the finger itself).
    void startDrag(Point origin);
    void forgetTouch();

    bool canScroll(ScrollPolicy policy, const ScrollAxis& axis) const;
    void beginScroll();
    void completeScrollIfIdle();
    void watchFrames();
    void applyPositions();
    void updatePageSizes();
    void updateClip();
    template <class F>
    void forBothAxes(F&& change) {
        change(h_.settings);
        change(v_.settings);
    }

    std::shared_ptr<ListDataViewPort> viewPort_;

    double viewWidth_ = 0;
    double viewHeight_ = 0;
    bool clipContent_ = true;
    bool invalid_ = true;
    bool validating_ = false;

    ScrollPolicy horizontalPolicy_ = ScrollPolicy::Auto;
    ScrollPolicy verticalPolicy_ = ScrollPolicy::Auto;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    double wheelStep_;
    ScrollAxis h_;
    ScrollAxis v_;
    double shownH_ = 0;
    double shownV_ = 0;
    bool scrolling_ = false;

    double dragInches_ = DragThreshold::DEFAULT_INCHES;
    std::optional<double> dpi_;
    int touchId_ = -1;
    Point touchStart_;
    Point dragOrigin_;
    bool axisDecided_ = false;
    bool dragH_ = false;
    bool dragV_ = false;
    bool dragStopped_ = false;
    VelocityTracker velocity_;

    Subscription touchSubscription_;
    Subscription removedFromStage_;
    Subscription enterFrame_;
};

}  // namespace halvane::runtime
