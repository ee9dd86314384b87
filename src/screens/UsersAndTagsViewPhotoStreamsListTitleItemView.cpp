/*
 * Fills a list's title row with a non-interactive copy of a comment control. setData() clones the
 * content and asks for a new layout, and validateSize() then sizes the copy from the stage and
 * reports the row's height.
 */
#include "screens/UsersAndTagsViewPhotoStreamsListTitleItemView.h"

#include "PhotoStreamView/PhotoOverlayTitle.h"
#include "runtime/display/Stage.h"
#include "runtime/list/ListItem.h"

namespace halvane {

UsersAndTagsViewPhotoStreamsListTitleItemView::UsersAndTagsViewPhotoStreamsListTitleItemView() {
    // The copy is only to be read.
    setTouchable(false);
}

void UsersAndTagsViewPhotoStreamsListTitleItemView::initialize() {
    TitleItemView::initialize();
    header_ = addChild(std::make_shared<PhotoOverlayTitle>());
    header_->setName("header");
    header_->setTouchable(false);
}

void UsersAndTagsViewPhotoStreamsListTitleItemView::setData(const std::any& data) {
    // The pointer form of any_cast gives null for another type instead of throwing.
    const auto* item = std::any_cast<runtime::ListItem>(&data);
    auto control = item ? item->get<CommentControl>() : nullptr;
    if (!control || !header_) return;
    header_->clone(*control);
    // The copy takes the tapped control's size; this row's layout gives it its own again.
    invalidateSize();
}

void UsersAndTagsViewPhotoStreamsListTitleItemView::validateSize() {
    runtime::Stage* stage = this->stage();
    if (!stage || !header_) return;
    // On a 640 by 960 stage the margin is 6 and the row 134 high, which leaves the header 628 by
    // 122.
    const int m = int(stage->stageWidth() * 0.01);
    const int R = int(stage->stageHeight() * 0.14);
    header_->setExplicitSize(int(stage->stageWidth()) - 2 * m, R - 2 * m);
    header_->setPosition(m, m);
    header_->validate();
    neededHeight = R;
}

}  // namespace halvane
