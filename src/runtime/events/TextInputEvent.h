#pragma once

#include "runtime/events/Event.h"

#include <string>
#include <string_view>

namespace halvane::runtime {

// Text from the keyboard or an input method, sent to every object on the stage that listens:
// "textInput" commits text; "textEditing" shows the composition in progress (empty ends it), with
// its cursor in code points.
class TextInputEvent : public Event {
public:
    static constexpr std::string_view TEXT_INPUT = "textInput";
    static constexpr std::string_view TEXT_EDITING = "textEditing";

    TextInputEvent(std::string_view type, std::string text, int cursor = -1)
        : Event(type), text_(std::move(text)), cursor_(cursor) {}
    const std::string& text() const { return text_; }
    int cursor() const { return cursor_; }

private:
    std::string text_;
    int cursor_;
};

}  // namespace halvane::runtime
