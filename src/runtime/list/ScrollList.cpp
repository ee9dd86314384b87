#include "runtime/list/ScrollList.h"

#include "runtime/EnterFrameEvent.h"
#include "runtime/Stage.h"
#include "runtime/TouchEvent.h"
#include "runtime/list/CollectionEvent.h"
#include "runtime/list/RendererEvent.h"
#include "runtime/list/VerticalLayout.h"
#include "runtime/scroll/PageSnap.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace halvane::runtime {

namespace {

// A wheel step of 0.3 inch at the default density.
constexpr double DEFAULT_WHEEL_STEP = 0.3 * DragThreshold::DEFAULT_DPI;

bool holdsIndex(const std::vector<int>& indices, int index) {
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}

}  // namespace

ScrollList::ScrollList() : wheelStep_(DEFAULT_WHEEL_STEP) {
    viewPort_ = addChild(std::make_shared<DisplayObjectContainer>());
    setLayout(nullptr);
    touchSubscription_ = addEventListener<TouchEvent>(TouchEvent::TOUCH, [this](TouchEvent& e) { onTouch(e); });
    // A list off the stage holds no renderers (a row waiting in its list's pool keeps no cells
    // and so no images); it binds them again when it returns.
    removedFromStage_ = addEventListener(Event::REMOVED_FROM_STAGE, [this] {
        forgetTouch();
        stopScrolling();
        releaseRenderers();
        invalidate();
    });
}

ScrollList::~ScrollList() {
    if (layout_) layout_->setChangeListener(nullptr);
    for (auto* slots : {&active_, &pool_}) {
        for (auto& slot : *slots) slot.renderer->setOwner(nullptr);
    }
    if (typicalRenderer_) typicalRenderer_->renderer->setOwner(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Items and renderers

void ScrollList::setDataProvider(std::shared_ptr<ListCollection> collection) {
    if (collection == dataProvider_) return;
    dataProvider_ = std::move(collection);
    watchCollection();
    layout_->resetItems(dataProvider_ ? dataProvider_->length() : 0);
    if (typicalItem_.empty()) typicalSizeValid_ = false;
    selectedIndex_ = -1;
    invalidate();
}

void ScrollList::watchCollection() {
    collectionSubscriptions_.clear();
    if (!dataProvider_) return;
    auto listen = [this](std::string_view type) {
        collectionSubscriptions_ += dataProvider_->addEventListener(type, [this](Event& e) { onCollectionChange(e); });
    };
    listen(CollectionEvent::ADD_ITEM);
    listen(CollectionEvent::REMOVE_ITEM);
    listen(CollectionEvent::REPLACE_ITEM);
    listen(CollectionEvent::RESET);
}

void ScrollList::onCollectionChange(Event& event) {
    auto* change = dynamic_cast<CollectionEvent*>(&event);
    if (!change) return;
    const int index = change->index();
    const std::string& type = change->type();
    if (type == CollectionEvent::ADD_ITEM) {
        layout_->insertItemAt(index);
        for (auto& slot : active_) {
            if (slot.renderer->index() >= index) slot.renderer->setIndex(slot.renderer->index() + 1);
        }
        if (selectedIndex_ >= index) ++selectedIndex_;
    } else if (type == CollectionEvent::REMOVE_ITEM) {
        layout_->removeItemAt(index);
        auto removed = std::find_if(active_.begin(), active_.end(),
                                    [index](const Slot& s) { return s.renderer->index() == index; });
        if (removed != active_.end()) {
            Slot slot = std::move(*removed);
            active_.erase(removed);
            unbind(slot, true);
        }
        for (auto& slot : active_) {
            if (slot.renderer->index() > index) slot.renderer->setIndex(slot.renderer->index() - 1);
        }
        if (selectedIndex_ == index) selectedIndex_ = -1;
        else if (selectedIndex_ > index) --selectedIndex_;
    } else if (type == CollectionEvent::REPLACE_ITEM) {
        // The renderer at index is rebound at the next validation, its data no longer matching.
        layout_->forgetItemAt(index);
    } else {
        layout_->resetItems(dataProvider_->length());
        selectedIndex_ = -1;
    }
    if (typicalItem_.empty() && (index <= 0)) typicalSizeValid_ = false;
    invalidate();
}

void ScrollList::setItemRendererFactory(ItemRendererFactory factory) {
    // A std::function cannot be compared; every assignment counts as a new factory.
    disposeRenderers();
    factory_ = std::move(factory);
    typicalSizeValid_ = false;
    invalidate();
}

void ScrollList::setTypicalItem(ListItem item) {
    if (item == typicalItem_) return;
    typicalItem_ = std::move(item);
    typicalSizeValid_ = false;
    invalidate();
}

void ScrollList::setLayout(std::shared_ptr<ListLayout> layout) {
    if (!layout) layout = std::make_shared<VerticalLayout>();
    if (layout == layout_) return;
    if (layout_) layout_->setChangeListener(nullptr);
    layout_ = std::move(layout);
    layout_->setChangeListener([this] { invalidate(); });
    layout_->resetItems(dataProvider_ ? dataProvider_->length() : 0);
    typicalSizeValid_ = false;
    invalidate();
}

std::vector<IListItemRenderer*> ScrollList::activeItemRenderers() const {
    std::vector<IListItemRenderer*> result;
    for (auto& slot : active_) result.push_back(slot.renderer.get());
    std::sort(result.begin(), result.end(), [](auto* a, auto* b) { return a->index() < b->index(); });
    return result;
}

IListItemRenderer* ScrollList::itemRendererAt(int index) const {
    for (auto& slot : active_) {
        if (slot.renderer->index() == index) return slot.renderer.get();
    }
    return nullptr;
}

void ScrollList::setIsSelectable(bool value) {
    selectable_ = value;
    if (!value) setSelectedIndex(-1);
}

void ScrollList::setSelectedIndex(int index) {
    if (!selectable_ || !dataProvider_ || index < 0 || index >= dataProvider_->length()) index = -1;
    if (index == selectedIndex_) return;
    selectedIndex_ = index;
    changingSelection_ = true;
    for (auto& slot : active_) slot.renderer->setSelected(slot.renderer->index() == index);
    changingSelection_ = false;
    dispatchEventWith(Event::CHANGE);
}

void ScrollList::onRendererSelection(IListItemRenderer& renderer) {
    if (changingSelection_) return;
    if (renderer.isSelected()) {
        if (!selectable_) {
            changingSelection_ = true;
            renderer.setSelected(false);
            changingSelection_ = false;
            return;
        }
        setSelectedIndex(renderer.index());
    } else if (renderer.index() == selectedIndex_) {
        setSelectedIndex(-1);
    }
}

// ---------------------------------------------------------------------------------------------
// Binding

ScrollList::Slot ScrollList::takeRenderer() {
    if (!pool_.empty()) {
        Slot slot = std::move(pool_.back());
        pool_.pop_back();
        return slot;
    }
    std::shared_ptr<IListItemRenderer> renderer = factory_();
    DisplayObject* object = renderer ? renderer->displayObject() : nullptr;
    if (!object) throw std::logic_error("an item renderer factory must make display objects");
    return {renderer, object->shared_from_this(), {}};
}

void ScrollList::bind(Slot& slot, int index, const ListItem& item) {
    IListItemRenderer& renderer = *slot.renderer;
    renderer.setOwner(this);
    renderer.setIndex(index);
    if (!(renderer.data() == item)) renderer.setData(item);
    changingSelection_ = true;
    renderer.setSelected(index == selectedIndex_);
    changingSelection_ = false;
    if (slot.object->parent() != viewPort_.get()) viewPort_->addChild(slot.object);
    if (!slot.selection.active()) {
        slot.selection = slot.object->addEventListener(
            Event::CHANGE, [this, raw = slot.renderer.get()] { onRendererSelection(*raw); });
    }
}

void ScrollList::unbind(Slot& slot, bool notify) {
    if (notify) {
        RendererEvent event(RENDERER_REMOVE, *slot.renderer);
        dispatchEvent(event);
    }
    slot.selection.reset();
    changingSelection_ = true;
    slot.renderer->setSelected(false);
    changingSelection_ = false;
    slot.renderer->setData({});
    slot.renderer->setIndex(-1);
    viewPort_->removeChild(slot.object.get());
    if (!slot.object->isDisposed()) pool_.push_back(std::move(slot));
}

void ScrollList::releaseRenderers() {
    returnTypicalRenderer();
    while (!active_.empty()) {
        Slot slot = std::move(active_.back());
        active_.pop_back();
        unbind(slot, true);
    }
}

void ScrollList::disposeRenderers() {
    releaseRenderers();
    std::vector<Slot> pool = std::move(pool_);
    pool_.clear();
    for (auto& slot : pool) {
        slot.renderer->setOwner(nullptr);
        slot.object->dispose();
    }
}

void ScrollList::returnTypicalRenderer() {
    if (!typicalRenderer_) return;
    Slot slot = std::move(*typicalRenderer_);
    typicalRenderer_.reset();
    unbind(slot, false);
}

void ScrollList::measureTypicalItem() {
    typicalSizeValid_ = true;
    const int count = dataProvider_->length();
    const ListItem typical = !typicalItem_.empty() ? typicalItem_ : (count > 0 ? dataProvider_->getItemAt(0) : ListItem());
    if (typical.empty()) {
        layout_->setTypicalItemSize(0);
        return;
    }
    IListItemRenderer* renderer = nullptr;
    for (auto& slot : active_) {
        if (slot.renderer->data() == typical) renderer = slot.renderer.get();
    }
    if (!renderer) {
        // Bound quietly; it becomes the item's renderer if the item is in view, else it goes back
        // to the pool at the end of the pass.
        if (!typicalRenderer_) {
            typicalRenderer_ = takeRenderer();
            bind(*typicalRenderer_, dataProvider_->getItemIndex(typical), typical);
        }
        renderer = typicalRenderer_->renderer.get();
    }
    if (auto* object = renderer->displayObject()) object->validateForRender();
    layout_->setTypicalItemSize(layout_->isVertical() ? renderer->layoutHeight() : renderer->layoutWidth());
}

void ScrollList::bindVisible(const std::vector<int>& indices, std::vector<IListItemRenderer*>& added) {
    const auto& items = dataProvider_->items();
    // Renderers that left the view, or whose item was replaced, go back to the pool first, so
    // the items that entered it reuse them.
    for (std::size_t i = active_.size(); i-- > 0;) {
        IListItemRenderer& renderer = *active_[i].renderer;
        const int index = renderer.index();
        const bool stillShown = holdsIndex(indices, index) && index < static_cast<int>(items.size()) &&
                                renderer.data() == items[static_cast<std::size_t>(index)];
        if (stillShown) continue;
        Slot slot = std::move(active_[i]);
        active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
        unbind(slot, true);
    }
    for (int index : indices) {
        if (itemRendererAt(index)) continue;
        const ListItem& item = items[static_cast<std::size_t>(index)];
        Slot slot;
        if (typicalRenderer_ && typicalRenderer_->renderer->data() == item) {
            slot = std::move(*typicalRenderer_);
            typicalRenderer_.reset();
        } else {
            slot = takeRenderer();
        }
        bind(slot, index, item);
        added.push_back(slot.renderer.get());
        active_.push_back(std::move(slot));
    }
}

void ScrollList::measureAndPlace() {
    const bool vertical = layout_->isVertical();
    double cross = 0;
    for (auto& slot : active_) {
        IListItemRenderer& renderer = *slot.renderer;
        slot.object->validateForRender();
        const double along = vertical ? renderer.layoutHeight() : renderer.layoutWidth();
        cross = std::max(cross, vertical ? renderer.layoutWidth() : renderer.layoutHeight());
        if (layout_->setMeasuredItemSize(renderer.index(), along)) invalid_ = true;
    }
    contentCross_ = cross + layout_->crossPaddingBefore() + layout_->crossPaddingAfter();
    layout_->prepare(dataProvider_.get(), dataProvider_->length());
    for (auto& slot : active_) {
        const double start = layout_->itemStart(slot.renderer->index());
        if (vertical) {
            slot.object->setPosition(layout_->crossPaddingBefore(), start);
        } else {
            slot.object->setPosition(start, layout_->crossPaddingBefore());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Validation

void ScrollList::invalidate() { invalid_ = true; }

void ScrollList::validate() {
    if (validating_ || !invalid_) return;
    validating_ = true;
    for (int pass = 0; pass < MAX_LAYOUT_PASSES && invalid_; ++pass) {
        invalid_ = false;
        layoutPass();
    }
    validating_ = false;
}

void ScrollList::layoutPass() {
    if (!visible() || !stage() || !dataProvider_ || !factory_) {
        // A hidden list, one off the stage, or one without items holds no renderers.
        if (!dataProvider_ || !factory_) {
            disposeRenderers();
            contentCross_ = 0;
            layout_->resetItems(0);
            layout_->prepare(nullptr, 0);
            if (visible()) updateScrollRange();
        } else {
            releaseRenderers();
        }
        return;
    }
    const int count = dataProvider_->length();
    const double viewExtent = layout_->isVertical() ? viewHeight_ : viewWidth_;
    layout_->setUnknownItemSize(viewExtent > 0 ? viewExtent : 1);
    if (!typicalSizeValid_) measureTypicalItem();
    layout_->prepare(dataProvider_.get(), count);
    updateScrollRange();

    layout_->getVisibleIndicesAtScrollPosition(h_.position(), v_.position(), viewWidth_, viewHeight_, count,
                                               visibleIndices_);
    std::erase_if(visibleIndices_, [count](int i) { return i < 0 || i >= count; });
    std::sort(visibleIndices_.begin(), visibleIndices_.end());
    visibleIndices_.erase(std::unique(visibleIndices_.begin(), visibleIndices_.end()), visibleIndices_.end());

    std::vector<IListItemRenderer*> added;
    bindVisible(visibleIndices_, added);
    returnTypicalRenderer();
    measureAndPlace();
    updateScrollRange();

    for (auto* renderer : added) {
        // A listener of an earlier notice may have unbound it already.
        if (std::none_of(active_.begin(), active_.end(), [renderer](const Slot& s) { return s.renderer.get() == renderer; }))
            continue;
        RendererEvent event(RENDERER_ADD, *renderer);
        dispatchEvent(event);
    }
}

void ScrollList::updateScrollRange() {
    const double content = layout_->contentSize();
    const double width = layout_->isVertical() ? contentCross_ : content;
    const double height = layout_->isVertical() ? content : contentCross_;
    h_.setMaximum(width - viewWidth_);
    v_.setMaximum(height - viewHeight_);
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
    width = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    height = std::isfinite(height) ? std::max(0.0, height) : 0.0;
    if (width == viewWidth_ && height == viewHeight_) return;
    viewWidth_ = width;
    viewHeight_ = height;
    // Renderers often size themselves from the list (square cells as high as the list).
    typicalSizeValid_ = false;
    layout_->resetItems(dataProvider_ ? dataProvider_->length() : 0);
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
    if (!value) {
        forgetTouch();
        stopScrolling();
        releaseRenderers();
    }
    invalidate();
}

DisplayObject* ScrollList::hitTest(Point localPoint) {
    if (!visible() || !touchable()) return nullptr;
    if (DisplayObject* target = DisplayObjectContainer::hitTest(localPoint)) return target;
    return Rectangle{0, 0, viewWidth_, viewHeight_}.contains(localPoint) ? this : nullptr;
}

Rectangle ScrollList::transformedBounds(const Matrix& localToTarget) const {
    return localToTarget.transform(Rectangle{0, 0, viewWidth_, viewHeight_});
}

void ScrollList::dispose() {
    if (isDisposed()) return;
    enterFrame_.reset();
    collectionSubscriptions_.clear();
    disposeRenderers();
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
    h_.settings.pageSize = pageWidth_ > 0 ? pageWidth_ : viewWidth_;
    v_.settings.pageSize = pageHeight_ > 0 ? pageHeight_ : viewHeight_;
}

void ScrollList::setSnapScrollPositionsToPixels(bool value) {
    forBothAxes([value](auto& s) { s.snapToPixels = value; });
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
    if (!(value > 0 && value < 1)) throw std::invalid_argument("deceleration rate must lie between 0 and 1");
    forBothAxes([value](auto& s) { s.decelerationRate = value; });
}

void ScrollList::setPageThrowDuration(double seconds) {
    forBothAxes([seconds](auto& s) { s.pageThrowDuration = seconds; });
}

void ScrollList::setMinimumDragDistance(double inches) { threshold_ = DragThreshold(threshold_.dpi, inches); }

void ScrollList::setDpi(double dpi) { threshold_ = DragThreshold(dpi, threshold_.inches); }

// ---------------------------------------------------------------------------------------------
// Scroll position

bool ScrollList::canScroll(ScrollPolicy policy, const ScrollAxis& axis) const {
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
    scrollToPosition(value, std::nan(""), 0);
}

void ScrollList::setVerticalScrollPosition(double value) {
    scrollToPosition(std::nan(""), value, 0);
}

void ScrollList::scrollToPosition(double horizontal, double vertical, double animationDuration) {
    const bool animate = animationDuration > 0;
    if (std::isfinite(horizontal)) h_.animateTo(horizontal, animate ? animationDuration : 0);
    if (std::isfinite(vertical)) v_.animateTo(vertical, animate ? animationDuration : 0);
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
    scrolling_ = true;
    dispatchEventWith(SCROLL_START);
}

void ScrollList::completeScrollIfIdle() {
    if (!scrolling_ || isDragging() || h_.isAnimating() || v_.isAnimating()) return;
    enterFrame_.reset();
    scrolling_ = false;
    dispatchEventWith(SCROLL_COMPLETE);
}

void ScrollList::watchFrames() {
    if (enterFrame_.active()) return;
    enterFrame_ = addEventListener<EnterFrameEvent>(Event::ENTER_FRAME,
                                                    [this](EnterFrameEvent& e) { advanceTime(e.passedTime()); });
}

void ScrollList::advanceTime(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    h_.advance(seconds);
    v_.advance(seconds);
    applyPositions();
    completeScrollIfIdle();
}

void ScrollList::applyPositions() {
    const double h = h_.position(), v = v_.position();
    if (h == shownH_ && v == shownV_) return;
    shownH_ = h;
    shownV_ = v;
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
    if (isDragging()) return true;
    auto step = [this](ScrollAxis& axis, double steps) {
        const double from = axis.restPosition();
        double target;
        if (axis.settings.snapToPages && axis.settings.pageSize > 0) {
            const PageSnap pages(axis.settings.pageSize, axis.maximum());
            const int turn = steps > 0 ? std::max(1, static_cast<int>(std::lround(steps)))
                                       : std::min(-1, static_cast<int>(std::lround(steps)));
            target = pages.positionOf(pages.nearestPage(from) + turn);
        } else {
            target = axis.clamp(from + steps * wheelStep_);
        }
        if (target != axis.position()) axis.animateTo(target, WHEEL_SCROLL_DURATION);
    };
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
    if (!isDragging()) return;
    if (dragH_) h_.dragBy(dragOrigin_.x - local.x);
    if (dragV_) v_.dragBy(dragOrigin_.y - local.y);
    applyPositions();
}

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
    const DragAxis axis = threshold_.startingAxis(dx, dy);
    if (axis == DragAxis::None) return false;
    const bool horizontal = canScrollHorizontally() && threshold_.passed(dx);
    const bool vertical = canScrollVertically() && threshold_.passed(dy);
    // The movement that first passes the threshold decides: when it goes along this list's
    // axis the list takes the touch, otherwise a list across it may. Later movement along this
    // list's axis takes a touch that nobody took.
    const bool decidingNow = !axisDecided_;
    axisDecided_ = true;
    const bool take = decidingNow ? (axis == DragAxis::Horizontal ? horizontal : vertical) : (horizontal || vertical);
    if (!take) return false;
    if (!canStartScrolling() || !touches.claimTouch(touch.id(), *this)) {
        forgetTouch();
        return false;
    }
    startDrag(local);
    return true;
}

void ScrollList::startDrag(Point local) {
    dragOrigin_ = local;
    dragH_ = canScrollHorizontally();
    dragV_ = canScrollVertically();
    h_.beginDrag();
    v_.beginDrag();
    enterFrame_.reset();
    beginScroll();
}

void ScrollList::endTouch(const Touch& touch) {
    const bool wasDragging = isDragging() && !dragStopped_;
    const bool horizontal = dragH_, vertical = dragV_;
    const Point local = touch.getLocation(*this);
    velocity_.addSample(touch.timestamp(), local);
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
    touchId_ = -1;
    dragH_ = dragV_ = false;
    dragStopped_ = false;
    axisDecided_ = false;
    velocity_.clear();
}

}  // namespace halvane::runtime
