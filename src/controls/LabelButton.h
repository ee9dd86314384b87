#pragma once

#include "controls/ButtonBase.h"
#include "controls/Frame.h"
#include "graphics/Label.h"
#include "runtime/display/Quad.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/events/EventDispatcher.h"

#include <memory>
#include <string_view>

namespace halvane {

// A framed caption. Without an explicit size it is the caption plus a margin on each side, and a
// fifth taller than the caption; an explicit width too narrow for the caption and its margins grows.
class LabelButton : public ButtonBase {
public:
    // The caption label; an FTELabel in the default font and size when none is given.
    explicit LabelButton(std::shared_ptr<Label> label = nullptr);

    void initialize() override;
    void setText(std::string_view text);
    // Looks at the event's first touch only.
    void onTouch(runtime::TouchEvent& event);

protected:
    void validateSize() override;

private:
    std::shared_ptr<runtime::Quad> background_;
    std::shared_ptr<runtime::Quad> pressedEffect_;
    std::shared_ptr<Frame> border_;
    std::shared_ptr<Label> label_;
    runtime::Subscription touch_;
};

}  // namespace halvane
