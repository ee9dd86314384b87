/*
 * Shows a tag's photo total as two labels, one under the other. loadTag keeps the tag and asks for
 * its details when they are missing or stale; fillControls copies the tag's fields into the
 * labels, and validateSize places them in the band that UserOverlay::lowerBand gives. The tag may
 * be set before or after initialize, as fillControls does nothing until both have happened.
 */
#include "PhotoStreamView/TagOverlay.h"

#include "PhotoStreamView/PhotoStreamView.h"
#include "PhotoStreamView/UserOverlay.h"
#include "app/Constants.h"
#include "model/Tag.h"
#include "model/TagEvent.h"
#include "runtime/display/Stage.h"

#include <string>

namespace halvane {

TagOverlay::TagOverlay(PhotoStreamView& photoStreamView) : photoStreamView_(photoStreamView) {}

void TagOverlay::initialize() {
    Control::initialize();
    photosLabel_ = addChild(std::make_shared<FTELabel>());
    photosLabel_->setText("Photos");
    photosCount_ = addChild(std::make_shared<FTELabel>());
    setTouchable(false);
    if (tag_) fillControls();
}

void TagOverlay::loadTag(const std::shared_ptr<Tag>& tag) {
    tagSubscriptions_.clear();
    tag_ = tag;
    if (!tag_) return;
    if (!tag_->loadedTagDetails || tag_->refreshTagDetails) {
        // Listening starts before the load, so an answer that comes during the call still refills
        // the labels.
        tagSubscriptions_ += tag_->addEventListener(TagEvent::DETAILS_LOADED, [this] { fillControls(); });
        tag_->loadTagDetails();
    }
    fillControls();
}

void TagOverlay::fillControls() {
    if (!initialized || !tag_) return;
    photosCount_->setText(std::to_string(tag_->photoCount));
    // Without a total the heading goes too: "Photos" alone would read as a count of none.
    const bool hasCount = !tag_->loadedTagDetails || tag_->photoCountKnown;
    // Before the details load, the heading stands alone; once loaded, heading and count show
    // together or not at all.
    photosLabel_->setVisible(hasCount);
    photosCount_->setVisible(tag_->loadedTagDetails && tag_->photoCountKnown);
    invalidateSize();
}

void TagOverlay::validateSize() {
    if (!stage()) return;
    const int SW = explicitWidth() >= 0 ? explicitWidth() : int(stage()->stageWidth());
    const int SH = explicitHeight() >= 0 ? explicitHeight() : int(stage()->stageHeight());
    const double D = Constants::DISTANCE_BETWEEN_CONTROLS;
    // Heights are read below, so both labels must be measured first.
    photosLabel_->validate();
    photosCount_->validate();
    const auto band = UserOverlay::lowerBand(SH, photoStreamView_.availableSpaceAroundNegative(),
                                             photoStreamView_.negativeBottom(),
                                             photosLabel_->height() + D + photosCount_->height());
    // The heading's centre lies at 40% of the band: top 500, height 200 and a label 20 high give y
    // = 500 + 80 - 10 = 570.
    photosLabel_->setPosition(int(SW * 0.5 - photosLabel_->width() * 0.5),
                              int(band.top + band.height * 0.4 - photosLabel_->height() * 0.5));
    photosCount_->setPosition(int(SW * 0.5 - photosCount_->width() * 0.5),
                              int(photosLabel_->y() + photosLabel_->height() + D));
}

void TagOverlay::dispose() {
    tagSubscriptions_.clear();
    tag_.reset();
    Control::dispose();
}

}  // namespace halvane
