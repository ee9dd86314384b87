#pragma once

#include "runtime/display/Touch.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

union SDL_Event;

namespace halvane::runtime {

class NativeOverlay;
class Stage;

// The input step of a frame. SDL's mouse, finger and key events (and the harness's synthetic
// contacts) are queued as they arrive and delivered to the stage together, in order: the mouse is
// touch 0 (Hover while no button is held), each finger has its own id from 1 up, at its position
// scaled to stage pixels; Escape and the Android back key are the back key.
class SdlInput {
public:
    SdlInput(double stageWidth, double stageHeight);

    // The window's size in its own pixels, when it differs from the stage's.
    void setWindowSize(int width, int height);

    // Queues what the event means; false when it is no input event. eventTime: when it happened,
    // in the clock's seconds (unset: when it is delivered).
    bool handle(const SDL_Event& event, std::optional<double> eventTime = std::nullopt);
    void enqueueTouch(int touchId, TouchPhase phase, double stageX, double stageY,
                      std::optional<double> eventTime = std::nullopt);
    void enqueueKey(std::string_view type, int keyCode, unsigned modifiers = 0, bool repeat = false);
    // Committed text and an input method's composition (see TextInputEvent).
    void enqueueText(std::string_view text);
    void enqueueComposition(std::string_view text, int cursor);
    // A wheel turn with the pointer at a stage point (scrollByWheel's steps and signs); it goes to
    // the list under the pointer.
    void enqueueWheel(double stageX, double stageY, double dx, double dy);
    bool hasPending() const { return !pending_.empty(); }
    // While set, the devices' own input (mouse, fingers, keys, text) is dropped: a tour plays the
    // app alone, the same wherever the pointer rests.
    void setDevicesIgnored(bool ignored);
    bool devicesIgnored() const { return devicesIgnored_; }
    // Drops queued input and forgets held fingers (the app lost focus).
    void clear();

    // Hands the queue over in order: contacts to the stage's touch processor, stamped with their
    // event's time or else now (and
    // each contact that goes up as a click to the native stage); keys to the native stage, then
    // broadcast on the stage. Returns how many back-key presses no listener prevented, whose
    // default action is the caller's. An exception from a listener leaves the rest of the queue
    // for the next call.
    int deliver(Stage& stage, NativeOverlay& nativeStage, double now);

    // Maps an SDL key to the code the stage reports.
    static int keyCodeFor(std::int32_t sdlKey);
    // SDL's modifier state as KeyboardEvent modifiers.
    static unsigned modifiersFor(std::uint16_t sdlModifiers);

private:
    struct TouchReport {
        int id;
        TouchPhase phase;
        double x, y;
        std::optional<double> time;
    };
    struct KeyReport {
        std::string type;
        int keyCode;
        unsigned modifiers;
        bool repeat;
    };
    struct TextReport {
        std::string type;
        std::string text;
        int cursor;
    };
    struct WheelReport {
        double x, y, dx, dy;
    };

    int fingerId(std::int64_t sdlFinger, bool create);

    double stageWidth_, stageHeight_;
    double scaleX_ = 1, scaleY_ = 1;  // window pixels to stage pixels
    std::vector<std::variant<TouchReport, KeyReport, WheelReport, TextReport>> pending_;
    std::map<std::int64_t, int> fingers_;
    bool mouseDown_ = false;
    bool devicesIgnored_ = false;
};

}  // namespace halvane::runtime
