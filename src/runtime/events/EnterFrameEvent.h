#pragma once

#include "runtime/events/Event.h"

namespace halvane::runtime {

// Sent once a frame to every object on the stage that listens for "enterFrame".
class EnterFrameEvent : public Event {
public:
    explicit EnterFrameEvent(double passedTime) : Event(ENTER_FRAME), passedTime_(passedTime) {}
    // Seconds since the previous frame.
    double passedTime() const { return passedTime_; }

private:
    double passedTime_;
};

}  // namespace halvane::runtime
