#pragma once

#include "controls/ImageButton.h"
#include "runtime/animation/Timer.h"
#include "runtime/events/KeyboardEvent.h"

#include <memory>
#include <string_view>

namespace halvane::runtime {
class TimerScheduler;
}

namespace halvane {

// An image button that tells a short press ("goBack") from one held for two seconds ("goHome",
// sent while it is still held). The device's back key presses it too, also while it is hidden, so
// owners disable the button of a hidden screen.
class BackButton : public ImageButton {
public:
    static constexpr std::string_view GO_BACK = "goBack";
    static constexpr std::string_view GO_HOME = "goHome";
    static constexpr double LONG_PRESS_MS = 2000;

    // The timers are the application's, advanced every frame.
    explicit BackButton(runtime::TimerScheduler& timers);

    void initialize() override;
    void onTouch(runtime::TouchEvent& event) override;
    void dispose() override;

private:
    void press();
    void release();

    runtime::TimerScheduler& timers_;
    std::unique_ptr<runtime::Timer> timer_;
    runtime::SubscriptionBag keys_;
    runtime::Subscription timerTick_;
};

}  // namespace halvane
