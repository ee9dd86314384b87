#pragma once

#include "lists/TitleItemView.h"

#include <any>
#include <memory>

namespace halvane {

class PhotoOverlayTitle;

// The mentions screen's first row: a copy of the tapped caption or comment, which takes no touches.
class UsersAndTagsViewPhotoStreamsListTitleItemView : public TitleItemView {
public:
    UsersAndTagsViewPhotoStreamsListTitleItemView();

    void initialize() override;
    // A runtime::ListItem holding a CommentControl is copied into the header; anything else is ignored.
    void setData(const std::any& data) override;

    const std::shared_ptr<PhotoOverlayTitle>& header() const { return header_; }
    std::string className() const override { return "UsersAndTagsViewPhotoStreamsListTitleItemView"; }

protected:
    void validateSize() override;

private:
    std::shared_ptr<PhotoOverlayTitle> header_;
};

}  // namespace halvane
