#pragma once

#include "PhotoStreamView/CommentsViewCommentControl.h"
#include "controls/RowTouch.h"
#include "graphics/Control.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/list/IListItemRenderer.h"

#include <memory>

namespace halvane {

class CommentsView;

namespace runtime {
class TouchEvent;
}

// A row of the comments list: one comment control as wide as the list, at least the constant
// comment height and taller when its text needs it. A tap on the writer's picture slides the
// writer's strip in; a tap on a text with mentions opens them; a touch that becomes a scroll of the
// list opens nothing.
class CommentsListItemRenderer : public Control, public runtime::IListItemRenderer {
public:
    // The comments screen owns the list that owns the renderer.
    explicit CommentsListItemRenderer(CommentsView& commentsView);

    void initialize() override;
    void setData(const runtime::ListItem& value) override;
    void setOwner(runtime::ScrollList* value) override;

    double layoutWidth() const override { return rowWidth_; }
    double layoutHeight() const override { return rowHeight_; }

    const std::shared_ptr<CommentsViewCommentControl>& commentView() const { return commentView_; }
    int touchPointID() const { return rowTouch_.id(); }

    void dispose() override;
    std::string className() const override { return "CommentsListItemRenderer"; }

protected:
    void validateSize() override;

private:
    void onTouch(runtime::TouchEvent& event);
    void onTap(runtime::Point stagePoint);

    CommentsView& commentsView_;
    std::shared_ptr<CommentsViewCommentControl> commentView_;
    bool dataInvalid_ = false;
    double rowWidth_ = 0;
    double rowHeight_ = 0;
    runtime::Subscription touch_;
    runtime::Subscription removedFromStage_;
    RowTouch rowTouch_;
};

}  // namespace halvane
