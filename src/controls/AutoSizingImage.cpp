/*
 * Sizes an image from a ratio and a reference length, deriving the other side from the texture's
 * proportions. setRatio settles the reference, waiting for the stage if it must, and resize does
 * the arithmetic from the stored values.
 */
#include "controls/AutoSizingImage.h"

#include "runtime/display/Stage.h"
#include "runtime/events/Event.h"

#include <cmath>

namespace halvane {

AutoSizingImage::AutoSizingImage(std::shared_ptr<runtime::Texture> texture)
    : Image(texture), imageWidth_(texture ? texture->width() : 0), imageHeight_(texture ? texture->height() : 0) {}

void AutoSizingImage::setRatio(double ratio, double referenceSize, bool isWidth) {
    ratio_ = ratio;
    isWidth_ = isWidth;
    // NaN stands for "use the stage".
    if (std::isnan(referenceSize)) {
        auto* stage = this->stage();
        if (!stage) {
            waitForStage_ = addEventListener(runtime::Event::ADDED_TO_STAGE, [this, ratio, isWidth] {
                waitForStage_.reset();
                setRatio(ratio, std::numeric_limits<double>::quiet_NaN(), isWidth);
            });
            return;
        }
        referenceSize = isWidth ? stage->stageWidth() : std::trunc(stage->stageHeight());
    }
    // Drops a request still waiting for the stage, which would otherwise overwrite this one on
    // arrival.
    waitForStage_.reset();
    referenceSize_ = static_cast<int>(referenceSize);
    hasRequest_ = true;
    resize();
}

void AutoSizingImage::resize() {
    if (!hasRequest_) return;
    double width = 0, height = 0;
    if (isWidth_) {
        // Reference 540 and ratio 0.09 give 48.6, cut to 48; a 100 by 50 texture then gets height
        // 24.
        width = std::trunc(referenceSize_ * ratio_);
        height = imageWidth_ > 0 ? std::trunc(width * imageHeight_ / imageWidth_) : 0;
    } else {
        height = std::trunc(referenceSize_ * ratio_);
        width = imageHeight_ > 0 ? std::trunc(height * imageWidth_ / imageHeight_) : 0;
    }
    readjustSize(width, height);
}

}  // namespace halvane
