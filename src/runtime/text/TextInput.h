#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/text/TextEditor.h"
#include "runtime/text/TextFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::runtime {

class Image;
class KeyboardEvent;
class Quad;
class Texture;
class TextInputEvent;
class TouchEvent;

// A one-line text box for touch and keyboard alike. A tap focuses it and puts the caret under the
// finger; a tap anywhere else, Return, leaving the stage or being disabled takes the focus away.
// While focused it takes the stage's text and key reports: typed and input-method text (the
// composition shown underlined at the caret), caret keys by grapheme with Shift selecting, Home
// and End, Backspace and Delete, Ctrl+A/C/X/V with the system clipboard; the system's text input
// (an on-screen keyboard where there is one) is on only while it is focused. The text is laid out
// by the same Pango fonts as the labels, scrolls sideways to keep the caret in view, and every
// edit that changes it dispatches "change". Create it with std::make_shared.
class TextInput : public DisplayObjectContainer {
public:
    static constexpr std::string_view ENTER = "enter";
    static constexpr std::string_view FOCUS_IN = "focusIn";
    static constexpr std::string_view FOCUS_OUT = "focusOut";
    // The caret is on for this long, then off for as long; any edit or move shows it again.
    static constexpr double CARET_BLINK_TIME = 0.5;
    static constexpr std::uint32_t SELECTION_COLOR = 0xA8CBF5;

    explicit TextInput(TextFormat format = {});
    ~TextInput() override;

    // The box that holds the text; the text is clipped to it.
    void setSize(double width, double height);
    double boxWidth() const { return boxWidth_; }
    double boxHeight() const { return boxHeight_; }
    const TextFormat& format() const { return format_; }
    void setFormat(const TextFormat& format);
    // Backgrounds while idle and while focused; none draws nothing (the box still takes taps).
    void setBackgroundColor(std::optional<std::uint32_t> color);
    void setFocusedBackgroundColor(std::optional<std::uint32_t> color);

    const std::string& text() const { return editor_.text(); }
    // Caret at the end; dispatches "change" when the text differs.
    void setText(std::string_view text);
    const TextEditor& editor() const { return editor_; }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool value);
    bool hasFocus() const;
    void setFocus();
    void clearFocus();
    // The focused input on any stage, or null.
    static TextInput* focused();

    // What a focused input does with a report; the stage's broadcasts call these.
    void handleKey(const KeyboardEvent& event);
    void handleText(const TextInputEvent& event);

    // Sideways scroll of the text, in pixels; the caret's cell in box coordinates.
    double scrollX() const { return scrollX_; }
    Rectangle caretBounds() const;
    bool isCaretShown() const;
    // The selection as drawn, in box coordinates.
    std::vector<Rectangle> selectionBounds() const;
    // The byte offset of the text under a point of the box.
    std::size_t offsetAt(Point boxPoint);
    // The width of the laid-out text, composition included.
    double textWidth();

    void validateForRender() override { redraw(); }
    Rectangle transformedBounds(const Matrix& localToTarget) const override;
    DisplayObject* hitTest(Point localPoint) override;
    std::string className() const override { return "TextInput"; }
    std::string debugText() const override { return editor_.displayText(); }
    void dispose() override;

private:
    struct Layout;

    // Visible, and so are all its ancestors up to the stage.
    bool isShown() const;
    void onTouch(TouchEvent& event);
    void onStageTouch(TouchEvent& event);
    void onFrame(double passedTime);
    // After every edit or caret move: the picture is redrawn and the caret shown.
    void edited(bool textChanged);
    void redraw();
    // The picture is redrawn before the next drawing.
    void markDirty() {
        dirty_ = true;
        requestValidation();
    }
    void scrollToCaret(const Layout& layout);
    void applyBackground();
    void paste();
    void startSystemTextInput();

    TextFormat format_;
    TextEditor editor_;
    double boxWidth_ = 100;
    double boxHeight_ = 20;
    std::optional<std::uint32_t> backgroundColor_;
    std::optional<std::uint32_t> focusedBackgroundColor_;
    bool enabled_ = true;
    bool dirty_ = true;
    double scrollX_ = 0;
    double textY_ = 0;
    double blinkTime_ = 0;
    Rectangle caret_;
    std::vector<Rectangle> selection_;

    std::shared_ptr<Quad> background_;
    std::shared_ptr<DisplayObjectContainer> content_;
    std::shared_ptr<Image> textImage_;
    std::shared_ptr<Texture> texture_;
    std::vector<std::shared_ptr<Quad>> selectionQuads_;
    std::shared_ptr<Quad> caretQuad_;

    Subscription touch_;
    Subscription keys_;
    Subscription text_;
    Subscription composition_;
    Subscription removedFromStage_;
    Subscription stageTouch_;
    Subscription frames_;
};

}  // namespace halvane::runtime
