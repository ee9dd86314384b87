#pragma once

#include "PhotoStreamView/CommentControl.h"

namespace halvane {

// One row of the comments list: the picture a square as high as the row's explicit height, the
// text and the name-and-time line beside it; the control grows downwards with a long text.
class CommentsViewCommentControl : public CommentControl {
public:
    CommentsViewCommentControl();

    std::string className() const override { return "CommentsViewCommentControl"; }

protected:
    void validateSize() override;
};

}  // namespace halvane
