#pragma once

#include <string>
#include <string_view>

namespace halvane::runtime {

class EventDispatcher;

// A notification. Types are plain texts; payloads travel in fields of subclasses.
class Event {
public:
    // Types the runtime itself dispatches.
    static constexpr std::string_view ADDED = "added";
    static constexpr std::string_view ADDED_TO_STAGE = "addedToStage";
    static constexpr std::string_view REMOVED = "removed";
    static constexpr std::string_view REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr std::string_view ENTER_FRAME = "enterFrame";
    static constexpr std::string_view COMPLETE = "complete";
    static constexpr std::string_view CHANGE = "change";
    static constexpr std::string_view TRIGGERED = "triggered";
    static constexpr std::string_view RESIZE = "resize";
    static constexpr std::string_view TIMER = "timer";
    static constexpr std::string_view TIMER_COMPLETE = "timerComplete";
    static constexpr std::string_view SCROLL = "scroll";
    static constexpr std::string_view SCROLL_START = "scrollStart";
    static constexpr std::string_view SCROLL_COMPLETE = "scrollComplete";
    static constexpr std::string_view ACTIVATE = "activate";
    static constexpr std::string_view DEACTIVATE = "deactivate";

    explicit Event(std::string type, bool bubbles = false) : type_(std::move(type)), bubbles_(bubbles) {}
    Event(std::string_view type, bool bubbles = false) : Event(std::string(type), bubbles) {}
    Event(const char* type, bool bubbles = false) : Event(std::string(type), bubbles) {}
    virtual ~Event() = default;

    const std::string& type() const { return type_; }
    bool bubbles() const { return bubbles_; }
    EventDispatcher* target() const { return target_; }
    EventDispatcher* currentTarget() const { return currentTarget_; }

    // Stops the event after the listeners of the current target.
    void stopPropagation() { stopsPropagation_ = true; }
    // Stops the event at once, also for the remaining listeners of the current target.
    void stopImmediatePropagation() { stopsPropagation_ = stopsImmediately_ = true; }
    bool isPropagationStopped() const { return stopsPropagation_; }
    bool isImmediatePropagationStopped() const { return stopsImmediately_; }

    // Cancels the default action the dispatcher would take (e.g. the back key's).
    void preventDefault() { defaultPrevented_ = true; }
    bool isDefaultPrevented() const { return defaultPrevented_; }

private:
    friend class EventDispatcher;

    std::string type_;
    bool bubbles_;
    EventDispatcher* target_ = nullptr;
    EventDispatcher* currentTarget_ = nullptr;
    bool stopsPropagation_ = false;
    bool stopsImmediately_ = false;
    bool defaultPrevented_ = false;
};

}  // namespace halvane::runtime
