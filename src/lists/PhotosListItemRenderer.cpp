/*
 * Binds a list item to one of a few cell views and turns a finished touch into a click on the
 * owning list. setData only stores the item and marks it changed; validateSize then creates the
 * views if needed, lets redraw pick and load the matching one, and sizes it to the list's height.
 * The view on show is held in currentView_, which the click path reads to find the photo and the
 * object under the finger.
 */
#include "lists/PhotosListItemRenderer.h"

#include "controls/ScrollingManager.h"
#include "lists/PhotosList.h"
#include "lists/PhotosListLoadingItemView.h"
#include "lists/PhotosListNinePhotosItem.h"
#include "lists/PhotosListNinePhotosItemView.h"
#include "lists/PhotosListPhotoItemView.h"
#include "lists/PhotosListPhotoStreamItemView.h"
#include "model/Photo.h"
#include "model/PhotoStream.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"

namespace halvane {

PhotosListItemRenderer::PhotosListItemRenderer(bool isLargeList) : isLargeList_(isLargeList) {
    touch_ = addEventListener<runtime::TouchEvent>(runtime::TouchEvent::TOUCH,
                                                   [this](runtime::TouchEvent& e) { onTouch(e); });
    removedFromStage_ = addEventListener(runtime::Event::REMOVED_FROM_STAGE, [this] { rowTouch_.forget(); });
}

void PhotosListItemRenderer::setOwner(runtime::ScrollList* value) {
    // The list may set the same owner again; the scroll watch is moved only when the owner really
    // changes.
    if (value != owner()) {
        // A touch that has moved the row is no tap.
        rowTouch_.forgetOn(value, {runtime::Event::SCROLL});
    }
    IListItemRenderer::setOwner(value);
}

void PhotosListItemRenderer::setData(const runtime::ListItem& value) {
    if (value == data()) return;
    if (value.empty()) {
        // Unbound: the cell gives its images back now, not when the renderer is reused.
        hideCurrentView();
        // A redraw still pending from the former item is cancelled here; run on an empty item it
        // would fall through to the loading view.
        IListItemRenderer::setData(value);
        dataInvalid_ = false;
        return;
    }
    // A touch that began on the former item must not end as a click on the new one.
    rowTouch_.forget();
    IListItemRenderer::setData(value);
    dataInvalid_ = true;
    invalidateSize();
}

// Clearing comes before hiding, so a hidden view holds no item. With no current view this does
// nothing, so repeated calls are harmless.
void PhotosListItemRenderer::hideCurrentView() {
    if (!currentView_) return;
    currentView_->clear();
    currentView_->setVisible(false);
    currentView_.reset();
}

void PhotosListItemRenderer::createViews() {
    photoStreamItemView_ = addChild(std::make_shared<PhotosListPhotoStreamItemView>(isLargeList_));
    loadingItemView_ = addChild(std::make_shared<PhotosListLoadingItemView>());
    // Large cells show the standard rendition; strip cells the thumbnail with the new-photo frame.
    photoItemView_ = addChild(std::make_shared<PhotosListPhotoItemView>(isLargeList_, !isLargeList_));
    if (isLargeList_) ninePhotosItemView_ = addChild(std::make_shared<PhotosListNinePhotosItemView>());
    // The views have different types, so they are cast to their common base to share one list. The
    // last is null in strips, hence the check in the loop.
    for (ListItemRendererView* view : {static_cast<ListItemRendererView*>(photoStreamItemView_.get()),
                                       static_cast<ListItemRendererView*>(loadingItemView_.get()),
                                       static_cast<ListItemRendererView*>(photoItemView_.get()),
                                       static_cast<ListItemRendererView*>(ninePhotosItemView_.get())}) {
        if (view) view->setVisible(false);
    }
}

// The order matters: redraw dereferences the views, and the size goes to the view redraw has
// chosen. The list's height is cut to whole pixels, so 320.7 gives a cell of 320 × 320; without an
// owner the size is 0.
void PhotosListItemRenderer::validateSize() {
    if (!photoStreamItemView_) createViews();
    if (dataInvalid_) redraw();
    size_ = owner() ? static_cast<int>(owner()->viewHeight()) : 0;
    if (currentView_) {
        currentView_->setExplicitSize(static_cast<int>(size_), static_cast<int>(size_));
        currentView_->validate();
    }
}

void PhotosListItemRenderer::redraw() {
    dataInvalid_ = false;
    hideCurrentView();
    const runtime::ListItem& item = data();
    if (auto stream = item.get<PhotoStream>()) {
        photoStreamItemView_->loadPhotoStream(stream);
        currentView_ = photoStreamItemView_;
    } else if (auto photo = item.get<Photo>()) {
        photoItemView_->loadPhoto(photo);
        // A page bound in a strip has no view to show it and ends in the last branch, as does an
        // item of an unlisted type.
        currentView_ = photoItemView_;
    } else if (auto page = item.get<PhotosListNinePhotosItem>(); page && ninePhotosItemView_) {
        ninePhotosItemView_->setData(std::any(page));
        currentView_ = ninePhotosItemView_;
    } else {
        currentView_ = loadingItemView_;
    }
    currentView_->setVisible(true);
}

// The renderer answers for its whole square instead of its children, so gaps between photos are
// tappable too; click asks the view itself what lies under the point.
runtime::DisplayObject* PhotosListItemRenderer::hitTest(runtime::Point localPoint) {
    if (!visible() || !touchable()) return nullptr;
    return runtime::Rectangle{0, 0, size_, size_}.contains(localPoint) ? this : nullptr;
}

void PhotosListItemRenderer::onTouch(runtime::TouchEvent& event) {
    const runtime::Touch* touch = rowTouch_.ended(event, *this);
    if (!touch) return;
    const runtime::Point local = touch->getLocation(*this);
    // A touch a list took for a drag is no tap, even one that moved nothing in the end.
    const bool claimed = stage() && stage()->touchProcessor().touchClaimant(touch->id());
    if (!claimed && hitTest(local)) click(local);
}

void PhotosListItemRenderer::click(runtime::Point localPoint) {
    if (ScrollingManager::isMainListScrolling()) return;
    auto* list = dynamic_cast<PhotosList*>(owner());
    if (!list) return;
    std::shared_ptr<Photo> photo;
    // For the stream and loading views photo stays null, and the click is still reported.
    if (currentView_ == photoItemView_) {
        photo = data().get<Photo>();
    } else if (currentView_ && currentView_ == ninePhotosItemView_) {
        photo = ninePhotosItemView_->getPhotoAtPoint(localPoint);
    }
    std::shared_ptr<runtime::DisplayObject> clicked;
    if (currentView_) {
        if (runtime::DisplayObject* under = currentView_->hitTest(localPoint)) clicked = under->shared_from_this();
    }
    list->onItemClick(std::move(photo), std::move(clicked));
}

}  // namespace halvane
