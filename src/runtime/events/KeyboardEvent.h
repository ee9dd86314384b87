#pragma once

#include "runtime/events/Event.h"

#include <string_view>

namespace halvane::runtime {

// A key report, sent to every object on the stage that listens. preventDefault cancels the key's
// default action (the back key leaving the app). Key codes are SDL's key codes, but for the back key.
class KeyboardEvent : public Event {
public:
    static constexpr std::string_view KEY_DOWN = "keyDown";
    static constexpr std::string_view KEY_UP = "keyUp";
    // The device back key; Escape on desktop is reported as this code.
    static constexpr int BACK = 16777238;
    // The editing keys of a text box.
    static constexpr int BACKSPACE = 8;
    static constexpr int RETURN = 13;
    static constexpr int DELETE = 127;
    static constexpr int RIGHT = 0x4000004F;
    static constexpr int LEFT = 0x40000050;
    static constexpr int HOME = 0x4000004A;
    static constexpr int END = 0x4000004D;
    static constexpr int KEYPAD_ENTER = 0x40000058;

    enum Modifier : unsigned { NONE = 0, SHIFT = 1, CTRL = 2, ALT = 4, META = 8 };

    KeyboardEvent(std::string_view type, int keyCode, unsigned modifiers = NONE, bool repeat = false)
        : Event(type), keyCode_(keyCode), modifiers_(modifiers), repeat_(repeat) {}
    int keyCode() const { return keyCode_; }
    unsigned modifiers() const { return modifiers_; }
    bool shiftKey() const { return modifiers_ & SHIFT; }
    // Control, or Command on a Mac keyboard: the shortcut key.
    bool ctrlKey() const { return modifiers_ & (CTRL | META); }
    // Held down long enough that the system repeats it.
    bool isRepeat() const { return repeat_; }

private:
    int keyCode_;
    unsigned modifiers_;
    bool repeat_;
};

}  // namespace halvane::runtime
