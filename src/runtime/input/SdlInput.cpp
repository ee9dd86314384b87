/*
 * Turns SDL events into reports in one queue, pending_, and replays that queue in order when
 * deliver is called. handle filters a device event, converts its position to stage pixels and
 * passes it to an enqueue method, which callers may also use directly. The finger map and the
 * mouse button flag last from one event to the next, so a move or release can be matched to an
 * earlier press. clear and setDevicesIgnored both reset that state, but only clear empties the
 * queue.
 */
#include "runtime/input/SdlInput.h"

#include "runtime/display/NativeOverlay.h"
#include "runtime/display/Stage.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/events/TextInputEvent.h"
#include "runtime/list/WheelScrolling.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

namespace halvane::runtime {

SdlInput::SdlInput(double stageWidth, double stageHeight) : stageWidth_(stageWidth), stageHeight_(stageHeight) {}

// A size of zero or less gives a scale of 1 instead of a division by zero. With a stage 1080 wide
// in a window 540 wide, scaleX_ is 2, so a click at x 100 is queued at x 200.
void SdlInput::setWindowSize(int width, int height) {
    scaleX_ = width > 0 ? stageWidth_ / width : 1;
    scaleY_ = height > 0 ? stageHeight_ / height : 1;
}

int SdlInput::keyCodeFor(std::int32_t sdlKey) {
    if (sdlKey == SDLK_ESCAPE || sdlKey == SDLK_AC_BACK) return KeyboardEvent::BACK;
    return int(sdlKey);
}

unsigned SdlInput::modifiersFor(std::uint16_t sdlModifiers) {
    unsigned modifiers = KeyboardEvent::NONE;
    if (sdlModifiers & KMOD_SHIFT) modifiers |= KeyboardEvent::SHIFT;
    if (sdlModifiers & KMOD_CTRL) modifiers |= KeyboardEvent::CTRL;
    if (sdlModifiers & KMOD_ALT) modifiers |= KeyboardEvent::ALT;
    if (sdlModifiers & KMOD_GUI) modifiers |= KeyboardEvent::META;
    return modifiers;
}

// keyCodeFor passes these codes through unchanged, so the constants must equal SDL's or the build
// stops. BACK is absent because keyCodeFor produces it itself.
static_assert(KeyboardEvent::BACKSPACE == SDLK_BACKSPACE && KeyboardEvent::RETURN == SDLK_RETURN &&
              KeyboardEvent::DELETE == SDLK_DELETE && KeyboardEvent::LEFT == SDLK_LEFT &&
              KeyboardEvent::RIGHT == SDLK_RIGHT && KeyboardEvent::HOME == SDLK_HOME && KeyboardEvent::END == SDLK_END &&
              KeyboardEvent::KEYPAD_ENTER == SDLK_KP_ENTER);

// With ids 1 and 3 held, a new finger gets 2. When create is false, an unknown finger gives -1 and
// the map stays as it was.
int SdlInput::fingerId(std::int64_t sdlFinger, bool create) {
    auto found = fingers_.find(sdlFinger);
    if (found != fingers_.end()) return found->second;
    if (!create) return -1;
    // The smallest id no held finger uses, so ids stay small and are reused.
    int id = 1;
    auto taken = [this](int candidate) {
        for (auto& [finger, used] : fingers_)
            if (used == candidate) return true;
        return false;
    };
    while (taken(id)) ++id;
    fingers_[sdlFinger] = id;
    return id;
}

// The held state is forgotten whichever way the flag is set. A finger that was down before the
// call is unknown afterwards, so its later moves and release queue nothing.
void SdlInput::setDevicesIgnored(bool ignored) {
    devicesIgnored_ = ignored;
    fingers_.clear();
    mouseDown_ = false;
}

bool SdlInput::handle(const SDL_Event& event, std::optional<double> eventTime) {
    // Dropped events still return true because they are input events. The enqueue methods do not
    // look at the flag, so synthetic input still gets through.
    if (devicesIgnored_) {
        switch (event.type) {
            case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEMOTION: case SDL_MOUSEWHEEL:
            case SDL_FINGERDOWN: case SDL_FINGERMOTION: case SDL_FINGERUP: case SDL_KEYDOWN: case SDL_KEYUP:
            case SDL_TEXTINPUT: case SDL_TEXTEDITING:
                return true;
            default:
                return false;
        }
    }
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touch screens also report as a mouse; the finger events carry them.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return true;
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // A release whose press was not recorded, for example after clear, is dropped; queued,
            // it would be an Ended without a Began and would also produce a native click.
            if (!down && !mouseDown_) return true;
            mouseDown_ = down;
            enqueueTouch(0, down ? TouchPhase::Began : TouchPhase::Ended, event.button.x * scaleX_,
                         event.button.y * scaleY_, eventTime);
            return true;
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return true;
            enqueueTouch(0, mouseDown_ ? TouchPhase::Moved : TouchPhase::Hover, event.motion.x * scaleX_,
                         event.motion.y * scaleY_, eventTime);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int id = fingerId(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
            if (id < 0) return true;  // a finger that went down before we looked
            TouchPhase phase = event.type == SDL_FINGERDOWN   ? TouchPhase::Began
                               : event.type == SDL_FINGERUP ? TouchPhase::Ended
                                                             : TouchPhase::Moved;
            // The id has been read by now, so the entry can go, which frees the number for the
            // next finger that goes down.
            if (phase == TouchPhase::Ended) fingers_.erase(event.tfinger.fingerId);
            // SDL gives finger positions as fractions of the window, so they are multiplied by the
            // stage size and not by the window scale: 0.5 on a stage 1080 wide is 540.
            enqueueTouch(id, phase, double(event.tfinger.x) * stageWidth_, double(event.tfinger.y) * stageHeight_,
                         eventTime);
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) return true;
            double dx = event.wheel.preciseX, dy = event.wheel.preciseY;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dx = -dx;
                dy = -dy;
            }
            // Shift turns the wheel sideways: turning it towards the user moves to the right.
            if ((SDL_GetModState() & KMOD_SHIFT) && dx == 0) {
                // One step towards the user is dy -1 and becomes dx 1. A turn that already has a
                // horizontal part keeps both of its values.
                dx = -dy;
                dy = 0;
            }
            enqueueWheel(event.wheel.mouseX * scaleX_, event.wheel.mouseY * scaleY_, dx, dy);
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = keyCodeFor(event.key.keysym.sym);
            // Editing keys repeat while held; a held back key leaves one screen, not several.
            if (event.key.repeat && code == KeyboardEvent::BACK) return true;
            enqueueKey(event.type == SDL_KEYDOWN ? KeyboardEvent::KEY_DOWN : KeyboardEvent::KEY_UP, code,
                       modifiersFor(event.key.keysym.mod), event.key.repeat != 0);
            return true;
        }
        case SDL_TEXTINPUT:
            enqueueText(event.text.text);
            return true;
        case SDL_TEXTEDITING:
            enqueueComposition(event.edit.text, event.edit.start);
            return true;
        default:
            return false;
    }
}

void SdlInput::enqueueTouch(int touchId, TouchPhase phase, double stageX, double stageY,
                            std::optional<double> eventTime) {
    pending_.emplace_back(TouchReport{touchId, phase, stageX, stageY, eventTime});
}

void SdlInput::enqueueKey(std::string_view type, int keyCode, unsigned modifiers, bool repeat) {
    pending_.emplace_back(KeyReport{std::string(type), keyCode, modifiers, repeat});
}

void SdlInput::enqueueText(std::string_view text) {
    // The text is copied because the report outlives the SDL event that holds it. Committed text
    // has no composition cursor, hence -1.
    pending_.emplace_back(TextReport{std::string(TextInputEvent::TEXT_INPUT), std::string(text), -1});
}

void SdlInput::enqueueComposition(std::string_view text, int cursor) {
    pending_.emplace_back(TextReport{std::string(TextInputEvent::TEXT_EDITING), std::string(text), cursor});
}

void SdlInput::enqueueWheel(double stageX, double stageY, double dx, double dy) {
    pending_.emplace_back(WheelReport{stageX, stageY, dx, dy});
}

void SdlInput::clear() {
    pending_.clear();
    fingers_.clear();
    mouseDown_ = false;
}

// Contacts are handed to the touch processor as they are met, but take effect only when
// processTouches runs: before each report of another kind and once after the last. For touch, key,
// touch, the first touch is therefore complete before the key is dispatched.
int SdlInput::deliver(Stage& stage, NativeOverlay& nativeStage, double now) {
    // Taken out first: listeners may queue more input, which waits for the next frame.
    auto batch = std::move(pending_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before listeners
    // can add to it.
    pending_.clear();
    int unpreventedBackPresses = 0;
    std::vector<Point> releases;
    auto processTouches = [&] {
        stage.touchProcessor().advanceTime(now);
        // The exchange empties releases before any click is dispatched, so the next run does not
        // send the same clicks again.
        for (Point at : std::exchange(releases, {})) {
            NativeClickEvent click(at.x, at.y);
            nativeStage.dispatchEvent(click);
        }
    };
    // Declared outside the try block so that the handler knows how far delivery got.
    std::size_t next = 0;
    try {
        for (; next < batch.size(); ++next) {
            if (auto* touch = std::get_if<TouchReport>(&batch[next])) {
                stage.touchProcessor().enqueue(touch->id, touch->phase, touch->x, touch->y, touch->time);
                if (touch->phase == TouchPhase::Ended) releases.push_back({touch->x, touch->y});
                continue;
            }
            // Contacts before a key or a wheel turn are processed before it.
            processTouches();
            if (auto* wheel = std::get_if<WheelReport>(&batch[next])) {
                scrollByWheelAt(stage, wheel->x, wheel->y, wheel->dx, wheel->dy);
                continue;
            }
            if (auto* text = std::get_if<TextReport>(&batch[next])) {
                TextInputEvent typed(text->type, text->text, text->cursor);
                stage.broadcastEvent(typed);
                continue;
            }
            auto& key = std::get<KeyReport>(batch[next]);
            KeyboardEvent native(key.type, key.keyCode, key.modifiers, key.repeat);
            nativeStage.dispatchEvent(native);
            // The stage call stands first so that it runs even when a native listener has
            // prevented the key; with the operands swapped, the stage would miss that key.
            bool notPrevented =
                stage.dispatchKeyEvent(key.type, key.keyCode, key.modifiers, key.repeat) && !native.isDefaultPrevented();
            if (notPrevented && key.type == KeyboardEvent::KEY_DOWN && key.keyCode == KeyboardEvent::BACK)
                ++unpreventedBackPresses;
        }
        processTouches();
    } catch (...) {
        // The report at next counts as consumed, so a failing one is not retried for ever. With
        // five reports and a failure at index 2, those at 3 and 4 are kept. If the final
        // processTouches throws, next equals the size and min stops the iterator at the end.
        auto rest = batch.begin() + std::ptrdiff_t(std::min(next + 1, batch.size()));
        // Inserted at the front because listeners may have queued newer input meanwhile, which
        // must come after the older reports.
        pending_.insert(pending_.begin(), std::make_move_iterator(rest), std::make_move_iterator(batch.end()));
        throw;
    }
    return unpreventedBackPresses;
}

}  // namespace halvane::runtime
