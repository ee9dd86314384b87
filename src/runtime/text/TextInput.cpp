/*
 * Runs a single-line input box on the stage, turning touches, keys and system text events into
 * calls on a TextEditor and drawing the result. At most one box per AppContext has the focus, and
 * key and text events are ignored without it. Handlers change the editor and finish in edited,
 * which marks the box dirty, restarts the caret blink and reports a changed text. redraw later
 * rebuilds the layout, scroll, selection quads, text texture and caret. Those are placed in
 * unscrolled line coordinates inside content_, which is shifted by scrollX_, so going between box
 * and line coordinates means adding or subtracting scrollX_.
 */
#include "runtime/text/TextInput.h"

#include "runtime/core/AppContext.h"
#include "runtime/display/Image.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TouchEvent.h"
#include "runtime/events/EnterFrameEvent.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/events/TextInputEvent.h"
#include "runtime/input/Clipboard.h"
#include "runtime/pixels/Bitmap.h"
#include "runtime/text/Fonts.h"
#include "runtime/textures/Texture.h"

#include <SDL.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace halvane::runtime {
namespace {

struct FocusedInput {
    // A weak pointer keeps the focus from prolonging a box's life; once the box is destroyed, lock
    // gives null and nothing is focused.
    std::weak_ptr<TextInput> input;
};

std::weak_ptr<TextInput>& focusedInput() { return AppContext::current().get<FocusedInput>().input; }

double pixels(int pangoUnits) { return double(pangoUnits) / PANGO_SCALE; }

// Guards the SDL text input calls, so focus also works where the video subsystem was not started.
bool hasVideo() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

// The display text laid out on one line.
struct TextInput::Layout {
    // Owned by this struct and released in its destructor; copying is deleted because two owners
    // would release it twice.
    PangoLayout* layout;
    PangoRectangle logical{};

    Layout(const TextFormat& format, const TextEditor& editor) : layout(Fonts::createLayout(format)) {
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        const std::string shown = editor.displayText();
        pango_layout_set_text(layout, shown.data(), int(shown.size()));
        if (!editor.composition().empty()) {
            PangoAttrList* attributes = pango_attr_list_new();
            PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            // Pango counts attribute ranges in bytes of the laid-out text. With the caret at 3 and
            // a composition of 6 bytes, the underline covers bytes 3 to 9.
            underline->start_index = guint(editor.caret());
            underline->end_index = guint(editor.caret() + editor.composition().size());
            pango_attr_list_insert(attributes, underline);
            pango_layout_set_attributes(layout, attributes);
            // The layout keeps its own reference to the list, so this one has to be given up.
            pango_attr_list_unref(attributes);
        }
        pango_layout_get_extents(layout, nullptr, &logical);
    }
    ~Layout() { g_object_unref(layout); }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    double width() const { return pixels(logical.width); }
    double height() const { return pixels(logical.height); }
    double caretX(std::size_t index) const {
        PangoRectangle strong;
        // The strong position is where text in the line's base direction would be inserted; the
        // weak one is not requested.
        pango_layout_get_cursor_pos(layout, int(index), &strong, nullptr);
        return pixels(strong.x);
    }
    // Left and right edges of the runs that show bytes start..end (several with mixed directions).
    std::vector<std::pair<double, double>> ranges(std::size_t start, std::size_t end) const {
        std::vector<std::pair<double, double>> out;
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        if (!line || start >= end) return out;
        int* values = nullptr;
        int count = 0;
        pango_layout_line_get_x_ranges(line, int(start), int(end), &values, &count);
        // count is the number of pairs, so values holds twice as many integers, left edge first.
        // The array belongs to the caller and is freed below.
        for (int i = 0; i < count; ++i) out.emplace_back(pixels(values[2 * i]), pixels(values[2 * i + 1]));
        g_free(values);
        return out;
    }
    std::size_t indexAt(double x) const {
        int index = 0, trailing = 0;
        pango_layout_xy_to_index(layout, int(x * PANGO_SCALE), 0, &index, &trailing);
        const char* text = pango_layout_get_text(layout);
        const char* at = text + index;
        // Pango gives the start of the grapheme that was hit, plus the number of characters to
        // step over when the hit is nearer its trailing edge. In "aé", the far half of é gives
        // index 1 and trailing 1, which becomes byte 3.
        for (; trailing > 0 && *at; --trailing) at = g_utf8_next_char(at);
        return std::size_t(at - text);
    }
};

TextInput::TextInput(TextFormat format) : format_(std::move(format)) {
    requestValidation();
    background_ = addChild(std::make_shared<Quad>(boxWidth_, boxHeight_, 0xFFFFFF));
    content_ = addChild(std::make_shared<DisplayObjectContainer>());
    // Not added to content_ yet: redraw adds it last, so that it is drawn over the text.
    caretQuad_ = std::make_shared<Quad>(1, 1, format_.color);
    applyBackground();
    setClipRect(Rectangle{0, 0, boxWidth_, boxHeight_});
    // The callbacks capture this, so the handles are kept as members and dispose releases them.
    touch_ = addEventListener<TouchEvent>(TouchEvent::TOUCH, [this](TouchEvent& e) { onTouch(e); });
    keys_ = addEventListener<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [this](KeyboardEvent& e) { handleKey(e); });
    text_ = addEventListener<TextInputEvent>(TextInputEvent::TEXT_INPUT, [this](TextInputEvent& e) { handleText(e); });
    // The same listener takes compositions: the event's type tells them apart.
    composition_ = addEventListener<TextInputEvent>(TextInputEvent::TEXT_EDITING, [this](TextInputEvent& e) { handleText(e); });
    removedFromStage_ = addEventListener(Event::REMOVED_FROM_STAGE, [this] { clearFocus(); });
}

TextInput::~TextInput() = default;

void TextInput::setSize(double width, double height) {
    if (width == boxWidth_ && height == boxHeight_) return;
    // Negative sizes become zero. The text itself does not change size; the next redraw centres it
    // vertically again and corrects the scroll.
    boxWidth_ = std::max(0.0, width);
    boxHeight_ = std::max(0.0, height);
    background_->readjustSize(boxWidth_, boxHeight_);
    setClipRect(Rectangle{0, 0, boxWidth_, boxHeight_});
    markDirty();
}

void TextInput::setFormat(const TextFormat& format) {
    if (format == format_) return;
    format_ = format;
    caretQuad_->setColor(format_.color);
    markDirty();
}

void TextInput::setBackgroundColor(std::optional<std::uint32_t> color) {
    backgroundColor_ = color;
    applyBackground();
}

void TextInput::setFocusedBackgroundColor(std::optional<std::uint32_t> color) {
    focusedBackgroundColor_ = color;
    applyBackground();
}

void TextInput::applyBackground() {
    // With focus, only the focused colour counts, even if it is unset, which leaves the box
    // transparent. A disabled box without focus is transparent whatever its colour.
    auto color = hasFocus() ? focusedBackgroundColor_ : enabled_ ? backgroundColor_ : std::nullopt;
    // Transparent rather than hidden, so the empty box still takes a tap.
    background_->setColor(color.value_or(0xFFFFFF));
    background_->setAlpha(color ? 1 : 0);
}

void TextInput::setText(std::string_view text) {
    const std::string before = editor_.text();
    editor_.setText(text);
    // The comparison uses the sanitized text, so setting an equal string sends no change event but
    // still moves the caret to the end and drops the composition.
    edited(editor_.text() != before);
}

void TextInput::setEnabled(bool value) {
    enabled_ = value;
    if (!enabled_) clearFocus();
    applyBackground();
}

bool TextInput::hasFocus() const { return focusedInput().lock().get() == this; }

TextInput* TextInput::focused() { return focusedInput().lock().get(); }

void TextInput::setFocus() {
    if (hasFocus() || !enabled_ || isDisposed() || !stage()) return;
    // The other box must let go while it still holds the slot: clearFocus returns early without
    // the focus and would leave that box's stage and frame listeners running. Its FOCUS_OUT
    // therefore comes before this box's FOCUS_IN.
    if (auto* other = focused()) other->clearFocus();
    // Requires that the box is owned by a shared_ptr.
    focusedInput() = std::static_pointer_cast<TextInput>(shared_from_this());
    // Listening on the stage lets the box notice touches that begin outside it.
    stageTouch_ = stage()->addEventListener<TouchEvent>(TouchEvent::TOUCH, [this](TouchEvent& e) { onStageTouch(e); });
    frames_ = addEventListener<EnterFrameEvent>(Event::ENTER_FRAME, [this](EnterFrameEvent& e) { onFrame(e.passedTime()); });
    startSystemTextInput();
    applyBackground();
    edited(false);
    dispatchEventWith(FOCUS_IN);
}

void TextInput::clearFocus() {
    if (!hasFocus()) return;
    // The slot is emptied first, so applyBackground and the FOCUS_OUT listeners already see the
    // box as unfocused.
    focusedInput().reset();
    stageTouch_.reset();
    frames_.reset();
    if (hasVideo()) SDL_StopTextInput();
    // An unfinished composition is thrown away. It never belonged to the text, so no change event
    // is due.
    editor_.setComposition({});
    markDirty();
    applyBackground();
    dispatchEventWith(FOCUS_OUT);
}

void TextInput::startSystemTextInput() {
    if (!hasVideo()) return;
    // The input method's candidate window opens under the box.
    const Rectangle box = getBounds(nullptr);
    SDL_Rect rect{int(box.x), int(box.y), int(box.width), int(box.height)};
    SDL_SetTextInputRect(&rect);
    SDL_StartTextInput();
}

void TextInput::onTouch(TouchEvent& event) {
    const Touch* touch = event.getTouch(this);
    if (!touch || !enabled_) return;
    // A list that took the touch to scroll keeps it.
    if (auto* on = stage(); on && on->touchProcessor().touchClaimant(touch->id())) return;
    const Point at = touch->getLocation(*this);
    const bool inside = at.x >= 0 && at.y >= 0 && at.x < boxWidth_ && at.y < boxHeight_;
    if (hasFocus()) {
        // The first touch puts the caret and the anchor in one place; moving then extends from
        // that anchor and selects by dragging.
        if (touch->phase() == TouchPhase::Began) {
            editor_.setCaret(offsetAt(at));
            edited(false);
        } else if (touch->phase() == TouchPhase::Moved) {
            editor_.setCaret(offsetAt(at), true);
            edited(false);
        }
    } else if (touch->phase() == TouchPhase::Ended && inside) {
        setFocus();
        editor_.setCaret(offsetAt(at));
        edited(false);
    }
}

void TextInput::onStageTouch(TouchEvent& event) {
    for (const Touch& touch : event.touches()) {
        // Only new touches count, so a drag that began in the box may leave it without losing the
        // focus.
        if (touch.phase() != TouchPhase::Began) continue;
        DisplayObject* target = touch.target();
        if (!target || !contains(target)) {
            clearFocus();
            return;
        }
    }
}

bool TextInput::isShown() const {
    for (const DisplayObject* object = this; object; object = object->parent())
        if (!object->visible()) return false;
    return stage() != nullptr;
}

void TextInput::handleKey(const KeyboardEvent& event) {
    if (!hasFocus()) return;
    // A box whose screen was covered while it had the focus takes no more typing.
    if (!isShown()) return clearFocus();
    const bool shift = event.shiftKey();
    bool changed = false;
    if (event.ctrlKey()) {
        switch (event.keyCode()) {
            case 'a': editor_.selectAll(); break;
            case 'c':
                if (editor_.hasSelection()) Clipboard::setText(editor_.selectedText());
                // Copying alters neither text nor caret, so it skips edited and the blink is not
                // restarted.
                return;
            case 'x':
                // Without a selection this leaves the clipboard alone instead of replacing its
                // content with an empty string.
                if (!editor_.hasSelection()) return;
                Clipboard::setText(editor_.cut());
                changed = true;
                break;
            // paste calls edited itself.
            case 'v': return paste();
            case KeyboardEvent::LEFT: editor_.moveWordLeft(shift); break;
            case KeyboardEvent::RIGHT: editor_.moveWordRight(shift); break;
            default: return;
        }
        return edited(changed);
    }
    switch (event.keyCode()) {
        case KeyboardEvent::BACKSPACE: changed = editor_.backspace(); break;
        case KeyboardEvent::DELETE: changed = editor_.deleteForward(); break;
        case KeyboardEvent::LEFT: editor_.moveLeft(shift); break;
        case KeyboardEvent::RIGHT: editor_.moveRight(shift); break;
        case KeyboardEvent::HOME: editor_.moveHome(shift); break;
        case KeyboardEvent::END: editor_.moveEnd(shift); break;
        case KeyboardEvent::RETURN:
        case KeyboardEvent::KEYPAD_ENTER:
            // Holding the key down must not submit again.
            if (event.isRepeat()) return;
            // The focus goes before ENTER is sent, so a listener that calls setFocus to keep
            // typing is not undone afterwards.
            clearFocus();
            dispatchEventWith(ENTER);
            return;
        default: return;
    }
    edited(changed);
}

void TextInput::paste() {
    const std::string pasted = Clipboard::text();
    // Needed because inserting an empty string would still erase the selection.
    if (pasted.empty()) return;
    edited(editor_.insert(pasted));
}

void TextInput::handleText(const TextInputEvent& event) {
    if (!hasFocus()) return;
    if (!isShown()) return clearFocus();
    if (event.type() == TextInputEvent::TEXT_EDITING) {
        // True only if starting the composition erased a selection; preedit updates alone send no
        // change event.
        edited(editor_.setComposition(event.text(), event.cursor()));
    } else {
        edited(editor_.insert(event.text()));
    }
}

void TextInput::edited(bool textChanged) {
    markDirty();
    // Zero is the start of the visible half of the blink, so the caret shows at once after typing
    // or moving.
    blinkTime_ = 0;
    if (textChanged) dispatchEventWith(Event::CHANGE);
}

void TextInput::onFrame(double passedTime) {
    blinkTime_ += passedTime;
    caretQuad_->setVisible(isCaretShown());
}

bool TextInput::isCaretShown() const {
    if (!hasFocus() || editor_.hasSelection()) return false;
    // The caret is shown in the first half of each period: at 1.5 blink times it is hidden, at 2.5
    // the remainder is 0.5 and it shows again.
    return std::fmod(blinkTime_, 2 * CARET_BLINK_TIME) < CARET_BLINK_TIME;
}

// Uses the values stored by the last redraw, as selectionBounds does.
Rectangle TextInput::caretBounds() const { return {caret_.x - scrollX_, caret_.y, caret_.width, caret_.height}; }

std::vector<Rectangle> TextInput::selectionBounds() const {
    std::vector<Rectangle> out;
    for (const auto& r : selection_) out.push_back({r.x - scrollX_, r.y, r.width, r.height});
    return out;
}

double TextInput::textWidth() {
    // Lays out the current text afresh, composition included, so the result does not depend on
    // redraw having run.
    Layout layout(format_, editor_);
    return layout.width();
}

std::size_t TextInput::offsetAt(Point boxPoint) {
    Layout layout(format_, editor_);
    std::size_t index = layout.indexAt(boxPoint.x + scrollX_);
    // An offset inside the composition falls back to the caret, after it to the text behind it.
    const std::size_t caret = editor_.caret(), composed = editor_.composition().size();
    // Turns an offset in the displayed text into one in the editor's text. With the caret at 3 and
    // 4 composed bytes, 5 becomes 3, 7 becomes 3 and 9 becomes 5.
    if (index > caret) index = index < caret + composed ? caret : index - composed;
    return index;
}

void TextInput::scrollToCaret(const Layout& layout) {
    const double room = boxWidth_ - caret_.width;
    // Never more scrolled than the text needs, so deleting brings the text back into view.
    scrollX_ = std::clamp(scrollX_, 0.0, std::max(0.0, layout.width() + caret_.width - boxWidth_));
    // In a box 100 wide with a caret 1 wide, room is 99; a caret at 250 in a text 300 wide scrolls
    // an unscrolled line to 151, which puts the caret at 99.
    if (caret_.x - scrollX_ > room) scrollX_ = caret_.x - room;
    if (caret_.x < scrollX_) scrollX_ = caret_.x;
    scrollX_ = std::trunc(std::max(0.0, scrollX_));
}

void TextInput::redraw() {
    if (!dirty_) return;
    dirty_ = false;
    Layout layout(format_, editor_);
    textY_ = std::trunc((boxHeight_ - layout.height()) / 2);

    const double caretWidth = std::max(1.0, std::trunc(format_.size / 16));
    // caret_ has to be set before scrollToCaret, which reads it, and the scroll has to be final
    // before the visible part of the text is cut out below.
    caret_ = {std::trunc(layout.caretX(editor_.displayCaret())), textY_, caretWidth, std::ceil(layout.height())};
    scrollToCaret(layout);

    // The caret quad is reused, so it is taken out by itself before the other children are
    // cleared, and added back at the end.
    content_->removeChild(caretQuad_.get());
    content_->removeChildren(0, -1, true);
    selectionQuads_.clear();
    textImage_.reset();
    if (texture_) texture_->dispose();
    texture_.reset();

    selection_.clear();
    if (editor_.hasSelection()) {
        // Added before the text image, so the highlight lies behind the letters. Mixed directions
        // can give several ranges for one selection.
        for (auto [left, right] : layout.ranges(editor_.selectionStart(), editor_.selectionEnd())) {
            selection_.push_back({left, textY_, right - left, std::ceil(layout.height())});
            auto quad = content_->addChild(std::make_shared<Quad>(right - left, std::ceil(layout.height()), SELECTION_COLOR));
            quad->setPosition(left, textY_);
            selectionQuads_.push_back(std::move(quad));
        }
    }
    // Only the part of the line in the box is drawn: a long line would not fit in one texture.
    const int left = int(scrollX_);
    const int width = std::min(int(std::ceil(layout.width())) + 1 - left, int(std::ceil(boxWidth_)) + 1);
    const int height = int(std::ceil(layout.height()));
    if (layout.width() > 0 && width > 0 && height > 0) {
        Bitmap bitmap(width, height);
        {
            BitmapPainter painter(bitmap);
            // Shifts the line so that its column left lands on column 0 of the bitmap. Placing the
            // image at left below undoes this within content_.
            cairo_translate(painter, -left, 0);
            std::uint32_t rgb = format_.color;
            cairo_set_source_rgb(painter, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
            pango_cairo_show_layout(painter, layout.layout);
        }
        texture_ = Texture::fromBitmap(bitmap);
        textImage_ = content_->addChild(std::make_shared<Image>(texture_));
        textImage_->setPosition(left, textY_);
    }
    caretQuad_->readjustSize(caret_.width, caret_.height);
    caretQuad_->setPosition(caret_.x, caret_.y);
    caretQuad_->setVisible(isCaretShown());
    content_->addChild(caretQuad_);
    content_->setX(-scrollX_);
}

Rectangle TextInput::transformedBounds(const Matrix& localToTarget) const {
    // The box, whatever the text inside it spills to.
    return localToTarget.transform(Rectangle{0, 0, boxWidth_, boxHeight_});
}

DisplayObject* TextInput::hitTest(Point localPoint) {
    if (!visible() || !touchable()) return nullptr;
    const bool inside = localPoint.x >= 0 && localPoint.y >= 0 && localPoint.x < boxWidth_ && localPoint.y < boxHeight_;
    // The box takes the touch as a whole, whichever part of the text is under it.
    return inside ? this : nullptr;
}

void TextInput::dispose() {
    // Comes first, while the box can still dispatch FOCUS_OUT; it also releases the stage
    // listener, which is not reset below.
    clearFocus();
    touch_.reset();
    keys_.reset();
    text_.reset();
    composition_.reset();
    frames_.reset();
    removedFromStage_.reset();
    if (texture_) texture_->dispose();
    texture_.reset();
    DisplayObjectContainer::dispose();
}

}  // namespace halvane::runtime
