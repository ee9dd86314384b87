#pragma once

#include "controls/ListItemRendererView.h"
#include "lists/Negative.h"
#include "lists/PhotoStreamsListPhotoStreamItem.h"

#include <memory>

namespace halvane {

// The strip of one row of a list of strips: a Negative turned by Constants::STRIP_ROTATION about
// its top-left corner, so every strip descends from left to right.
class PhotoStreamsListPhotoStreamItemView : public ListItemRendererView {
public:
    void initialize() override;

    const std::shared_ptr<PhotoStreamsListPhotoStreamItem>& photoStreamItem() const { return photoStreamItem_; }
    // Loads the item's stream into the strip; null forgets the item, the same item changes nothing.
    void setPhotoStreamItem(const std::shared_ptr<PhotoStreamsListPhotoStreamItem>& item);
    // Forgets the item and empties the strip, giving its images back.
    void clear() override;
    int getHorizontalScrollPosition() const;
    void setHorizontalScrollPosition(int position);

    const std::shared_ptr<Negative>& negative() const { return negative_; }
    std::string className() const override { return "PhotoStreamsListPhotoStreamItemView"; }

protected:
    void validateSize() override;

private:
    std::shared_ptr<Negative> negative_;
    std::shared_ptr<PhotoStreamsListPhotoStreamItem> photoStreamItem_;
};

// Makes the strip view of each row; a screen may give its own subclass.
using PhotoStreamItemViewFactory = std::function<std::shared_ptr<PhotoStreamsListPhotoStreamItemView>()>;

}  // namespace halvane
