#pragma once

#include "graphics/Control.h"
#include "graphics/FTELabel.h"
#include "runtime/events/EventDispatcher.h"

#include <memory>

namespace halvane {

class PhotoStreamView;
class Tag;

// The overlay of a tag's first page: "Photos" and the tag's photo count below the negative; nothing
// where the service keeps no count.
class TagOverlay : public Control {
public:
    // The screen owns the overlay and outlives it.
    explicit TagOverlay(PhotoStreamView& photoStreamView);

    void initialize() override;
    // Stops following the tag shown before; loads this one's details when due.
    void loadTag(const std::shared_ptr<Tag>& tag);

    const std::shared_ptr<Tag>& tag() const { return tag_; }
    const std::shared_ptr<FTELabel>& photosLabel() const { return photosLabel_; }
    const std::shared_ptr<FTELabel>& photosCount() const { return photosCount_; }

    void dispose() override;
    std::string className() const override { return "TagOverlay"; }

protected:
    void validateSize() override;

private:
    void fillControls();

    PhotoStreamView& photoStreamView_;
    std::shared_ptr<Tag> tag_;
    std::shared_ptr<FTELabel> photosLabel_;
    std::shared_ptr<FTELabel> photosCount_;
    runtime::SubscriptionBag tagSubscriptions_;
};

}  // namespace halvane
