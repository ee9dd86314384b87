/*
 * Binds one row of a list of strips in two steps. Setting the data only records the item and asks
 * for a validation; that validation works out the kind of row, sizes it and shows the view that
 * fits. The title view is shared, so a row adds it when it draws the title item and lets it go
 * when it draws another kind or is unbound. Separately from binding, the sideways offset of a
 * strip can be moved into its item and back.
 */
#include "lists/PhotoStreamsListItemRenderer.h"

#include "app/Constants.h"
#include "lists/PhotoStreamsList.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"

namespace halvane {

PhotoStreamsListItemRenderer::PhotoStreamsListItemRenderer(std::shared_ptr<TitleItemView> titleItemView,
                                                           PhotoStreamItemViewFactory photoStreamItemViewFactory)
    : titleItemView_(std::move(titleItemView)), photoStreamItemViewFactory_(std::move(photoStreamItemViewFactory)) {
    touch_ = addEventListener<runtime::TouchEvent>(runtime::TouchEvent::TOUCH,
                                                   [this](runtime::TouchEvent& e) { onTouch(e); });
    removedFromStage_ = addEventListener(runtime::Event::REMOVED_FROM_STAGE, [this] { rowTouch_.forget(); });
}

// The drop is cut to whole pixels before the gap is taken off. The result goes below zero when the
// gap is the larger, so measure() clamps it.
int PhotoStreamsListItemRenderer::spacerHeight(double stageWidth) {
    return static_cast<int>(stageWidth * Constants::STRIP_ROTATION_TAN) - Constants::DISTANCE_BETWEEN_STRIPS;
}

void PhotoStreamsListItemRenderer::setOwner(runtime::ScrollList* value) {
    if (value != owner()) {
        rowTouch_.forgetOn(value, {runtime::ScrollList::SCROLL, runtime::ScrollList::SCROLL_START});
    }
    IListItemRenderer::setOwner(value);
}

// Strips are told by type and the title by equality with the owner's current title item. Whatever
// else is not empty counts as the spacer, even a title item when the owner is no PhotoStreamsList.
PhotoStreamsListItemRenderer::RowKind PhotoStreamsListItemRenderer::kindOf(const runtime::ListItem& item) const {
    if (item.empty()) return RowKind::None;
    if (item.is<PhotoStreamsListPhotoStreamItem>()) return RowKind::Strip;
    auto* list = dynamic_cast<const PhotoStreamsList*>(owner());
    if (list && item == list->titleItem) return RowKind::Title;
    return RowKind::Spacer;
}

void PhotoStreamsListItemRenderer::setData(const runtime::ListItem& value) {
    if (value == data()) return;
    if (value.empty()) {
        takeOffTitleView();
        // Unbound: the strip gives back its cells and their images now.
        if (photoStreamItemView_) photoStreamItemView_->clear();
    }
    rowTouch_.forget();
    IListItemRenderer::setData(value);
    // An empty item asks for no redraw, which is why the views are let go above and not in
    // redraw().
    dataInvalid_ = !value.empty();
    if (dataInvalid_) invalidateSize();
}

void PhotoStreamsListItemRenderer::takeOffTitleView() {
    // Another row may have taken the shared view already; only its present parent may remove it.
    if (titleItemView_ && titleItemView_->parent() == this) removeChild(titleItemView_.get());
}

void PhotoStreamsListItemRenderer::validateSize() {
    // Made on the first validation for every kind of row, because redraw() and measure() use it
    // without a null check.
    if (!photoStreamItemView_) {
        photoStreamItemView_ = addChild(photoStreamItemViewFactory_());
        photoStreamItemView_->setVisible(false);
    }
    if (dataInvalid_) redraw();
}

void PhotoStreamsListItemRenderer::redraw() {
    dataInvalid_ = false;
    const runtime::ListItem& item = data();
    const RowKind kind = kindOf(item);
    if (kind != measuredKind_) measure();
    if (kind == RowKind::Strip) {
        takeOffTitleView();
        photoStreamItemView_->setPhotoStreamItem(item.get<PhotoStreamsListPhotoStreamItem>());
        photoStreamItemView_->setVisible(true);
    } else if (kind == RowKind::Title) {
        if (titleItemView_ && titleItemView_->parent() != this) addChild(titleItemView_);
        photoStreamItemView_->setPhotoStreamItem(nullptr);
        photoStreamItemView_->setVisible(false);
        // Measured again even when the kind is unchanged, since a title's height depends on the
        // item and not on the kind alone.
        measure();
    } else {
        takeOffTitleView();
        photoStreamItemView_->setPhotoStreamItem(nullptr);
        photoStreamItemView_->setVisible(false);
    }
}

void PhotoStreamsListItemRenderer::measure() {
    const RowKind kind = kindOf(data());
    measuredKind_ = kind;
    const double stageWidth = stage() ? stage()->stageWidth() : 0;
    rowWidth_ = stageWidth;
    switch (kind) {
        case RowKind::Strip:
            rowHeight_ = Constants::STRIP_HEIGHT;
            photoStreamItemView_->setExplicitSize(static_cast<int>(stageWidth), Constants::STRIP_HEIGHT);
            photoStreamItemView_->validate();
            break;
        case RowKind::Title:
            if (!titleItemView_) {
                rowHeight_ = 0;
                break;
            }
            titleItemView_->setData(std::any(data()));
            titleItemView_->setExplicitSize(static_cast<int>(stageWidth), Constants::STRIP_HEIGHT);
            titleItemView_->validate();
            // Read only after the view has its item and width and has been validated.
            rowHeight_ = titleItemView_->neededHeight;
            break;
        case RowKind::Spacer:
            rowHeight_ = std::max(0, spacerHeight(stageWidth));
            break;
        case RowKind::None:
            break;
    }
}

void PhotoStreamsListItemRenderer::saveScrollPosition() {
    auto item = data().get<PhotoStreamsListPhotoStreamItem>();
    if (!item || !photoStreamItemView_) return;
    item->horizontalScrollPosition = photoStreamItemView_->getHorizontalScrollPosition();
}

void PhotoStreamsListItemRenderer::restoreScrollPosition() {
    auto item = data().get<PhotoStreamsListPhotoStreamItem>();
    if (!item) return;
    // The strip must hold the item's stream first.
    validate();
    if (photoStreamItemView_) photoStreamItemView_->setHorizontalScrollPosition(item->horizontalScrollPosition);
    // The offset is used once: with 320 saved, the strip moves to 320 and the item returns to 0,
    // so a second call without a new save would send the strip to 0.
    item->horizontalScrollPosition = 0;
}

void PhotoStreamsListItemRenderer::onTouch(runtime::TouchEvent& event) {
    const runtime::Touch* touch = rowTouch_.ended(event, *this);
    if (touch && !isSelected() && hitTest(touch->getLocation(*this))) setSelected(true);
}

}  // namespace halvane
