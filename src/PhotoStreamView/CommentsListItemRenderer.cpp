/*
 * Binds one comment to a list row, measures the row and turns touches on it into taps. setData
 * only marks the row as changed; validateSize later hands the comment to the control and takes the
 * height in the same pass. The tracked touch is forgotten when the row is rebound, scrolled or
 * taken off the stage, so a finger put down on one comment does not open another.
 */
#include "PhotoStreamView/CommentsListItemRenderer.h"

#include "PhotoStreamView/CommentsView.h"
#include "app/Constants.h"
#include "model/Comment.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/list/ScrollList.h"

#include <algorithm>

namespace halvane {

CommentsListItemRenderer::CommentsListItemRenderer(CommentsView& commentsView) : commentsView_(commentsView) {
    touch_ = addEventListener<runtime::TouchEvent>(runtime::TouchEvent::TOUCH,
                                                   [this](runtime::TouchEvent& e) { onTouch(e); });
    removedFromStage_ = addEventListener(runtime::Event::REMOVED_FROM_STAGE, [this] { rowTouch_.forget(); });
}

void CommentsListItemRenderer::initialize() {
    Control::initialize();
    commentView_ = addChild(std::make_shared<CommentsViewCommentControl>());
}

void CommentsListItemRenderer::setOwner(runtime::ScrollList* value) {
    // Compared before the base call below, while owner() still gives the previous list; the scroll
    // listeners are renewed only when the list really changes.
    if (value != owner()) {
        rowTouch_.forgetOn(value, {runtime::ScrollList::SCROLL, runtime::ScrollList::SCROLL_START});
    }
    IListItemRenderer::setOwner(value);
}

void CommentsListItemRenderer::setData(const runtime::ListItem& value) {
    if (value.empty()) {
        // Unbound: the picture goes back to the repository; the row keeps its texts until reused.
        if (commentView_) commentView_->getProfilePicture()->clearImage();
        IListItemRenderer::setData(value);
        return;
    }
    // Binding the same item again keeps the row and its touch as they are. After an unbind data()
    // is empty, so the same comment coming back passes this test and its picture is loaded again.
    if (value == data()) return;
    IListItemRenderer::setData(value);
    rowTouch_.forget();
    dataInvalid_ = true;
    invalidateSize();
}

void CommentsListItemRenderer::validateSize() {
    const double listWidth = owner() ? owner()->viewWidth() : 0;
    const int rowConstant = Constants::COMMENT_PROFILE_PICTURE_ROTATED_WIDTH;
    if (dataInvalid_) {
        dataInvalid_ = false;
        if (auto comment = data().get<Comment>()) {
            commentView_->setData(comment->senderProfilePictureURL, comment->text, comment->senderUserName,
                                  comment->createdTime, comment->usersAndTags);
        }
    }
    // Without a list or a width the control is not laid out, and the height below rests on what it
    // had before.
    if (listWidth > 0 && rowConstant > 0) {
        commentView_->setExplicitSize(static_cast<int>(listWidth), rowConstant);
        commentView_->validate();
    }
    rowWidth_ = listWidth;
    // With a constant of 80, a control 130 high gives a row of 130 and one 50 high gives 80.
    rowHeight_ = std::max<double>(rowConstant, commentView_->height());
}

void CommentsListItemRenderer::onTouch(runtime::TouchEvent& event) {
    const runtime::Touch* touch = rowTouch_.ended(event, *this);
    if (!touch) return;
    runtime::Stage* stage = this->stage();
    // A touch the list took to scroll is no tap, even if no scroll notice came in between.
    if (touch->cancelled() || (stage && stage->touchProcessor().touchClaimant(touch->id()))) return;
    onTap({touch->globalX(), touch->globalY()});
}

void CommentsListItemRenderer::onTap(runtime::Point stagePoint) {
    if (!commentView_) return;
    auto comment = data().get<Comment>();
    if (!comment) return;
    const auto& picture = commentView_->getProfilePicture();
    const runtime::Point size = commentView_->getProfilePictureSize();
    const runtime::Point onPicture = picture->globalToLocal(stagePoint);
    // The right and bottom edges are outside: in a picture 60 wide, x = 59 hits and x = 60 does
    // not.
    if (onPicture.x >= 0 && onPicture.y >= 0 && onPicture.x < size.x && onPicture.y < size.y) {
        // The row's top-left corner goes out in stage coordinates; the comments screen turns it
        // into its own to place the strip.
        commentsView_.onUserProfileImageClick(comment, localToGlobal({0, 0}), size);
        return;
    }
    const auto& caption = commentView_->getCaption();
    if (caption->touchable() && caption->hitTest(caption->globalToLocal(stagePoint))) commentView_->openMentions();
}

void CommentsListItemRenderer::dispose() {
    rowTouch_.forgetOn(nullptr, {});
    touch_.reset();
    removedFromStage_.reset();
    Control::dispose();
}

}  // namespace halvane
