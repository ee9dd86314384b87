#pragma once

#include "graphics/Control.h"
#include "runtime/events/EventDispatcher.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halvane::runtime {
class TimerScheduler;
}

namespace halvane {

class Control;
class CornerBackButton;
class PhotoStreamsList;

// The mentions screen: the tapped caption or comment on top, then one strip per mentioned account
// in order of mention, then one per tag. A short back returns to the screen below, a long one to
// the main list.
class UsersAndTagsView : public Control {
public:
    // Screens made since the app was last activated.
    static inline std::int32_t viewsCount = 0;

    // The timers drive the back button's long press.
    explicit UsersAndTagsView(runtime::TimerScheduler& timers);

    void initialize() override;
    void load(const std::shared_ptr<Control>& commentControl, const std::vector<std::string>& userNames,
              const std::vector<std::string>& tags);

    const std::shared_ptr<PhotoStreamsList>& list() const { return list_; }
    const std::shared_ptr<CornerBackButton>& backButton() const { return backButton_; }

    void dispose() override;
    std::string className() const override { return "UsersAndTagsView"; }

protected:
    void onShow() override;
    void onHide() override;

private:
    runtime::TimerScheduler& timers_;
    std::shared_ptr<PhotoStreamsList> list_;
    std::shared_ptr<CornerBackButton> backButton_;
    runtime::SubscriptionBag subscriptions_;
};

}  // namespace halvane
