#pragma once

#include "controls/BackButton.h"
#include "graphics/Control.h"
#include "runtime/display/Image.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/textures/Texture.h"

#include <memory>

namespace halvane::runtime {
class TimerScheduler;
}

namespace halvane {

// A translucent band across the bottom-left corner of a screen, tilted like the strips and clipped
// to a triangle, carrying a back button. Touching the band is touching the button; its "goBack"
// and "goHome" are dispatched again from here.
class CornerBackButton : public Control {
public:
    explicit CornerBackButton(runtime::TimerScheduler& timers);

    void initialize() override;
    const std::shared_ptr<BackButton>& backButton() const { return backButton_; }

protected:
    void validateSize() override;

private:
    runtime::TimerScheduler& timers_;
    std::shared_ptr<runtime::Image> background_;
    std::shared_ptr<BackButton> backButton_;
    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
