#pragma once

#include "runtime/display/Image.h"
#include "runtime/events/EventDispatcher.h"

#include <limits>
#include <memory>

namespace halvane {

// An image sized as a ratio of a reference length (by default the stage width or height), keeping
// the texture's proportions. Sizes are whole units, truncated.
class AutoSizingImage : public runtime::Image {
public:
    explicit AutoSizingImage(std::shared_ptr<runtime::Texture> texture);

    // Without a reference size, the stage width (isWidth) or height is used; off the stage the
    // request waits for the image's arrival on the stage.
    void setRatio(double ratio, double referenceSize = std::numeric_limits<double>::quiet_NaN(),
                  bool isWidth = true);
    void resize();

private:
    double imageWidth_;
    double imageHeight_;
    int referenceSize_ = 0;
    double ratio_ = 0;
    bool isWidth_ = true;
    bool hasRequest_ = false;
    runtime::Subscription waitForStage_;
};

}  // namespace halvane
