#pragma once

#include "controls/ListItemRendererView.h"
#include "controls/VisualPhoto.h"
#include "graphics/FTELabel.h"
#include "graphics/Label.h"
#include "runtime/display/Image.h"
#include "runtime/display/Quad.h"

#include <memory>
#include <string>

namespace halvane {

class PhotoStream;

// The first cell of a row: the account's profile picture (empty for a tag) with a dark plate along
// its right edge carrying the name, which reads upwards from the bottom corner. Strip cells take
// their name label from the user-name label repository and their plate from the image
// repository's plate cache; large cells draw their own.
class PhotosListPhotoStreamItemView : public ListItemRendererView {
public:
    explicit PhotosListPhotoStreamItemView(bool isLargeList);

    void initialize() override;
    void loadPhotoStream(const std::shared_ptr<PhotoStream>& photoStream);
    void clear() override;
    void setData(const std::any& data) override;
    void dispose() override;

    // A user's name, or "#" and the tag.
    static std::string nameOf(const PhotoStream& photoStream);

    const std::shared_ptr<PhotoStream>& photoStream() const { return photoStream_; }
    bool isLargeList() const { return isLargeList_; }
    const std::shared_ptr<VisualPhoto>& profilePicture() const { return profilePicture_; }
    // The label shown: the large label, or the repository's label of a strip cell (null when none).
    std::shared_ptr<Label> nameLabel() const;
    // The plate behind the name: a quad (large) or an image (small); null before the layout.
    std::shared_ptr<runtime::Quad> nameLabelBackground() const;

    std::string className() const override { return "PhotosListPhotoStreamItemView"; }

protected:
    void validateSize() override;

private:
    void loadProfilePicture();
    void layoutLargeName(int w, int h);
    void layoutSmallName(int w, int h);
    void giveBackSmallLabel();

    bool isLargeList_;
    std::shared_ptr<PhotoStream> photoStream_;
    std::shared_ptr<VisualPhoto> profilePicture_;
    std::shared_ptr<FTELabel> largeUserNameLabel_;
    std::shared_ptr<runtime::Quad> largeUserNameLabelBackground_;
    std::shared_ptr<Label> smallUserNameLabel_;
    std::shared_ptr<runtime::Image> smallUserNameLabelBackground_;
    runtime::Subscription basicDataLoaded_;
};

}  // namespace halvane
