#pragma once

#include "runtime/display/Touch.h"
#include "runtime/events/Event.h"

#include <optional>
#include <string_view>
#include <vector>

namespace halvane::runtime {

class DisplayObject;

// "touch", bubbling: a copy of every touch the processor holds, in their phases of this event. Each
// object on the bubble chains of the changed touches hears it once.
class TouchEvent : public Event {
public:
    static constexpr std::string_view TOUCH = "touch";

    TouchEvent(std::vector<Touch> touches, double timestamp);

    const std::vector<Touch>& touches() const { return touches_; }
    double timestamp() const { return timestamp_; }

    // Touches whose target is the object or inside it, optionally in one phase.
    std::vector<const Touch*> getTouches(const DisplayObject* target,
                                         std::optional<TouchPhase> phase = std::nullopt) const;
    // The first such touch (with the id, when one is given), or null.
    const Touch* getTouch(const DisplayObject* target, std::optional<TouchPhase> phase = std::nullopt,
                          int id = -1) const;
    // Some touch on the object or inside it has not ended.
    bool interactsWith(const DisplayObject* target) const;

private:
    friend class TouchProcessor;

    std::vector<Touch> touches_;
    double timestamp_;
    std::vector<const EventDispatcher*> visited_;
};

}  // namespace halvane::runtime
