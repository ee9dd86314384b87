#pragma once

#include "runtime/Event.h"

#include <string_view>

namespace halvane::runtime {

// A key report, sent to every object on the stage that listens. preventDefault cancels the key's
// default action (the back key leaving the app).
class KeyboardEvent : public Event {
public:
    static constexpr std::string_view KEY_DOWN = "keyDown";
    static constexpr std::string_view KEY_UP = "keyUp";
    // The device back key; Escape on desktop is reported as this code.
    static constexpr int BACK = 16777238;

    KeyboardEvent(std::string_view type, int keyCode) : Event(type), keyCode_(keyCode) {}
    int keyCode() const { return keyCode_; }

private:
    int keyCode_;
};

}  // namespace halvane::runtime
