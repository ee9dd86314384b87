#pragma once

#include "controls/AutoSizingImage.h"
#include "controls/ButtonBase.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/textures/Texture.h"

#include <limits>
#include <memory>

namespace halvane {

// An icon over a pressed-state image that shows while a touch is held.
class ImageButton : public ButtonBase {
public:
    explicit ImageButton(std::shared_ptr<runtime::Texture> texture);

    void initialize() override;
    // Sizes both images alike; by default 0.09 of the stage width wide. Only after initialize.
    void setSize(double ratio = 0.09, double referenceSize = std::numeric_limits<double>::quiet_NaN(),
                 bool isWidth = true);
    // Public so that another control can forward its touches here. Looks at the event's first
    // touch only.
    virtual void onTouch(runtime::TouchEvent& event);

protected:
    std::shared_ptr<AutoSizingImage> buttonPressed;
    std::shared_ptr<AutoSizingImage> image;

private:
    std::shared_ptr<runtime::Texture> texture_;
    runtime::Subscription touch_;
};

}  // namespace halvane
