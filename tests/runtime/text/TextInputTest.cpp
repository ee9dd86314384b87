/*
 * Drives a text box on a stage through broadcast text events, key presses, taps and drags, and
 * compares the text, caret and selection that result. The Box fixture builds the stage and input
 * and plays short scripts of steps, then shows the editor's state as a marked string. Focus and
 * the clipboard are shared between boxes, so tests set the focus before typing and put known text
 * on the clipboard before relying on a paste. Other tests cover change notices, caret blinking,
 * scrolling, how much is drawn, and events in SDL's own form.
 */
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/NativeOverlay.h"
#include "runtime/display/Quad.h"
#include "runtime/display/Stage.h"
#include "runtime/events/KeyboardEvent.h"
#include "runtime/events/TextInputEvent.h"
#include "runtime/input/Clipboard.h"
#include "runtime/input/SdlInput.h"
#include "runtime/text/TextInput.h"
#include "runtime/display/Image.h"

#include "support/StageHarness.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include <sstream>
#include <string>
#include <vector>

using namespace halvane::runtime;

namespace {

// A text box of 200 × 30 at (10, 10) on a 320 × 480 stage.
struct Box {
    std::shared_ptr<Stage> stage = halvane::test::makeStage();
    std::shared_ptr<TextInput> input = stage->addChild(std::make_shared<TextInput>(TextFormat{"Quicksand Book", 16}));
    int changes = 0;
    // Members are initialised in the order declared, so the input and the counter must stand above
    // this subscription. The listener captures this, so a Box must not be copied or moved while it
    // is subscribed.
    Subscription changed = input->addEventListener(Event::CHANGE, [this] { ++changes; });

    Box() {
        input->setPosition(10, 10);
        input->setSize(200, 30);
    }

    // The event goes to the whole stage with no target, so the focus alone decides whether the box
    // takes the text. Tests use this to show that an unfocused box ignores it.
    void type(const std::string& text) {
        TextInputEvent event(TextInputEvent::TEXT_INPUT, text);
        stage->broadcastEvent(event);
    }
    // The cursor counts characters inside the composed text, not bytes.
    void compose(const std::string& text, int cursor) {
        TextInputEvent event(TextInputEvent::TEXT_EDITING, text, cursor);
        stage->broadcastEvent(event);
    }
    void press(int keyCode, unsigned modifiers = KeyboardEvent::NONE) {
        stage->dispatchKeyEvent(KeyboardEvent::KEY_DOWN, keyCode, modifiers);
        stage->dispatchKeyEvent(KeyboardEvent::KEY_UP, keyCode, modifiers);
    }

    // Plays words separated by spaces: "type:TEXT" (no spaces in TEXT; "_" stands for one),
    // "compose:TEXT", a key name, optionally with "shift+" or "ctrl+".
    void play(const std::string& steps) {
        // Splitting on whitespace is why a space to be typed is written as "_". Focus is left to
        // the caller, as steps sent to an unfocused box type nothing.
        std::istringstream words(steps);
        for (std::string word; words >> word;) {
            if (word.starts_with("type:")) {
                std::string text = word.substr(5);
                for (char& c : text)
                    if (c == '_') c = ' ';
                type(text);
                continue;
            }
            if (word.starts_with("compose:")) {
                // Scripts give no cursor position, so -1 is passed. Tests that care where the
                // cursor stands call compose directly.
                compose(word.substr(8), -1);
                continue;
            }
            unsigned modifiers = KeyboardEvent::NONE;
            // Prefixes are stripped in this order only: "shift+ctrl+right" works, but
            // "ctrl+shift+right" would leave "shift+right", which is no key in the table.
            if (word.starts_with("shift+")) modifiers |= KeyboardEvent::SHIFT, word = word.substr(6);
            if (word.starts_with("ctrl+")) modifiers |= KeyboardEvent::CTRL, word = word.substr(5);
            static const std::vector<std::pair<std::string, int>> keys = {
                {"left", KeyboardEvent::LEFT}, {"right", KeyboardEvent::RIGHT},         {"home", KeyboardEvent::HOME},
                {"end", KeyboardEvent::END},   {"backspace", KeyboardEvent::BACKSPACE}, {"delete", KeyboardEvent::DELETE},
                {"a", 'a'},                    {"c", 'c'},                              {"x", 'x'},
                {"v", 'v'}};
            auto found = std::find_if(keys.begin(), keys.end(), [&](auto& k) { return k.first == word; });
            // An assertion leaves only this function, so after an unknown word the rest of the
            // script is skipped while the calling test goes on.
            ASSERT_NE(found, keys.end()) << word;
            press(found->second, modifiers);
        }
    }

    // The text with "|" at the caret and "^" at the other end of a selection.
    std::string state() const {
        const TextEditor& editor = input->editor();
        std::string shown = editor.text();
        const std::size_t caret = editor.caret(), anchor = editor.anchor();
        // The marker at the larger offset goes in first, because inserting at the smaller one
        // would shift it. For "hello" with the anchor at 5 and the caret at 3, "^" gives "hello^"
        // and then "|" gives "hel|lo^". When both offsets are equal, only "|" is inserted.
        if (anchor != caret) shown.insert(std::max(caret, anchor), caret > anchor ? "|" : "^");
        shown.insert(std::min(caret, anchor), caret > anchor ? "^" : "|");
        return shown;
    }
};

struct EditCase {
    const char* steps;
    const char* expected;
};

TEST(TextInputTest, KeySequencesEditTextCaretAndSelection) {
    // Each script starts from an empty, focused box. Arrow keys without shift collapse a selection
    // to the side they point to and move no further: "hel|lo^" becomes "hel|lo" on left and
    // "hello|" on right. Copying with nothing selected leaves the clipboard as it was, so the
    // paste after it adds nothing. In the last case two bytes that are not valid UTF-8 each become
    // one replacement character.
    const std::vector<EditCase> cases = {
        {"type:héllo", "héllo|"},
        {"type:héllo left left left", "hé|llo"},
        {"type:héllo home right right delete", "hé|lo"},
        {"type:日本語 left backspace", "日|語"},
        // One step or one backspace per emoji, however many code points it is made of.
        {"type:a👩‍👩‍👧b left left", "a|👩‍👩‍👧b"},
        {"type:x👍🏽 backspace", "x|"},
        {"type:🇫🇷🇩🇪 backspace", "🇫🇷|"},
        {"type:e\u0301t left left", "|e\u0301t"},
        {"type:e\u0301 backspace", "|"},
        // Scripts typed a character at a time are erased a character at a time.
        {"type:\u0915\u093F backspace", "\u0915|"},
        // Text that joins what stands beside it into one grapheme leaves the caret at its edge.
        {"type:\u0301x home type:e", "e\u0301|x"},
        {"type:\u1100x\u1161 left backspace", "|\u1100\u1161"},
        {"type:\u1100x\u1161 left left delete", "|\u1100\u1161"},
        {"backspace delete left right home end", "|"},
        {"type:hello shift+left shift+left", "hel|lo^"},
        {"type:hello shift+left shift+left left", "hel|lo"},
        {"type:hello shift+left shift+left right", "hello|"},
        {"type:hello home right shift+end", "h^ello|"},
        {"type:hello left left shift+home type:X", "X|lo"},
        {"type:héllo shift+home type:X", "X|"},
        {"type:hello left shift+home backspace", "|o"},
        {"type:hello ctrl+a", "^hello|"},
        {"type:une_journée_à_Zürich ctrl+left ctrl+left", "une journée |à Zürich"},
        {"type:une_journée_à_Zürich home ctrl+right shift+ctrl+right", "une^ journée| à Zürich"},
        {"type:ab_cd home ctrl+left end ctrl+right", "ab cd|"},
        {"type:héllo ctrl+a delete", "|"},
        {"type:hé ctrl+a ctrl+x", "|"},
        {"type:hé ctrl+a ctrl+x ctrl+v ctrl+v", "héhé|"},
        {"type:ab ctrl+a ctrl+c end ctrl+v home ctrl+v", "ab|abab"},
        {"type:ab ctrl+c ctrl+v", "ab|"},
        // Composition is shown, not kept, until committed; it replaces a selection.
        {"type:ka compose:か", "ka|"},
        {"type:ka compose:か type:か", "kaか|"},
        {"type:ka shift+left compose:か", "k|"},
        {"type:\xff\xfeok", "\xEF\xBF\xBD\xEF\xBF\xBDok|"},
    };
    for (const auto& [steps, expected] : cases) {
        // The clipboard outlives each Box, so text cut or copied in one case would otherwise be
        // pasted in the next.
        Clipboard::setText("");
        Box box;
        box.input->setFocus();
        box.play(steps);
        EXPECT_EQ(box.state(), expected) << steps;
    }
}

TEST(TextInputTest, PasteKeepsOneLineAndCompositionShowsAtTheCaret) {
    Box box;
    box.input->setFocus();
    // The pair "\r\n" counts as one break and becomes a single space, as the lone "\n" does.
    Clipboard::setText("one\r\ntwo\nthree");
    box.play("ctrl+v");
    EXPECT_EQ(box.state(), "one two three|");
    box.input->setText("");
    // The two control characters vanish, while the line feed and the tab each become a space,
    // hence two spaces between the letters.
    box.type("a\x01\x7F\n\tb");
    EXPECT_EQ(box.state(), "a  b|");
    box.input->setText("one two three");

    box.play("home");
    box.compose("日本", 1);
    EXPECT_EQ(box.input->text(), "one two three");
    EXPECT_EQ(box.input->editor().displayText(), "日本one two three");
    // The cursor was given as 1 character, but the caret is a byte offset into the displayed text:
    // 3 bytes for the first character, with nothing before it as the caret was at home.
    EXPECT_EQ(box.input->editor().displayCaret(), std::string("日").size());
}

// Typed or pasted alike. Bidirectional embeddings, overrides and isolates would reorder the rest of
// the line, so a query would show reversed; the marks, joiners and letters of right-to-left scripts stay.
TEST(TextInputTest, TypedAndPastedTextLosesControlAndBidiFormattingCharacters) {
    // U+0085 shows that controls above ASCII are removed as well. The cases with U+2065, U+206A,
    // U+2027 and U+202F hold the neighbours of the two removed ranges, U+2066 to U+2069 and U+202A
    // to U+202E, so a range one too wide fails here.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\x01\x7F\xC2\x85" "b", "ab"},
        {"\u202Eabc", "abc"},
        {"x\u202Ay\u202Bz\u202Cw\u202Dv\u202E", "xyzwv"},
        {"\u2066a\u2067b\u2068c\u2069", "abc"},
        {"\u2065\u206A", "\u2065\u206A"},
        {"\u2027\u202F", "\u2027\u202F"},
        {"a\u200Fb\u200E\u200D", "a\u200Fb\u200E\u200D"},
        {"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627", "\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"},
    };
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(given);
        Box typed;
        typed.input->setFocus();
        typed.type(given);
        EXPECT_EQ(typed.input->text(), expected);
        Box pasted;
        pasted.input->setFocus();
        Clipboard::setText(given);
        pasted.play("ctrl+v");
        EXPECT_EQ(pasted.input->text(), expected);
        // An editor built directly from the text filters it as well, so the rule does not depend
        // on the input's event handling.
        EXPECT_EQ(TextEditor(given).text(), expected);
    }
}

TEST(TextInputTest, EveryEditThatChangesTheTextIsNoticed) {
    Box box;
    box.input->setFocus();
    box.play("type:ab left right home");
    // The two letters arrive in one event and count as one change; moving the caret counts as
    // none.
    EXPECT_EQ(box.changes, 1);
    box.play("backspace delete");  // at the start: backspace changes nothing
    EXPECT_EQ(box.changes, 2);
    box.compose("か", -1);
    // A composition is only displayed, so it must not be reported as a change.
    EXPECT_EQ(box.changes, 2);
    box.input->setText("c");
    box.input->setText("c");
    // Only the first setText counts, since the second gives the text already there.
    EXPECT_EQ(box.changes, 3);
}

TEST(TextInputTest, TapFocusesAndTapElsewhereOrReturnLetsGo) {
    Box box;
    auto other = box.stage->addChild(std::make_shared<Quad>(50, 50));
    other->setPosition(0, 300);
    int enters = 0;
    auto entered = box.input->addEventListener(TextInput::ENTER, [&] { ++enters; });

    box.type("ignored");
    EXPECT_EQ(box.input->text(), "");

    halvane::test::InputDriver fingers(*box.stage);
    // The box covers x from 10 to 210 and y from 10 to 40, so this tap lands inside it.
    fingers.tap(100, 20);
    ASSERT_TRUE(box.input->hasFocus());
    box.type("x");
    EXPECT_EQ(box.input->text(), "x");

    // This lands on the quad, which covers 0 to 50 across and 300 to 350 down.
    fingers.tap(20, 320);
    EXPECT_FALSE(box.input->hasFocus());
    box.type("y");
    EXPECT_EQ(box.input->text(), "x");

    fingers.tap(300, 400);  // the bare stage
    fingers.tap(100, 20);
    box.press(KeyboardEvent::RETURN);
    EXPECT_FALSE(box.input->hasFocus());
    EXPECT_EQ(enters, 1);

    box.input->setEnabled(false);
    fingers.tap(100, 20);
    EXPECT_FALSE(box.input->hasFocus());
}

TEST(TextInputTest, TapPutsTheCaretUnderTheFingerAndDragSelects) {
    Box box;
    box.input->setText("abcdef");
    // Lays out the new text before the taps, which need glyph positions to find the caret.
    box.stage->validate();
    halvane::test::InputDriver fingers(*box.stage);
    fingers.tap(10 + 1, 20);
    EXPECT_EQ(box.state(), "|abcdef");
    // The press at the left edge sets the anchor before "a". The release at 209 is still inside
    // the box but beyond the short text, so the caret goes to its end.
    fingers.drag({11, 20}, {10 + 199, 20});
    EXPECT_EQ(box.state(), "^abcdef|");
}

TEST(TextInputTest, AFocusedBoxThatIsNoLongerShownLetsGoOfTheFocus) {
    Box box;
    auto screen = box.stage->addChild(std::make_shared<DisplayObjectContainer>());
    // The box moves under a parent, so hiding that parent tests visibility inherited from above,
    // not the box's own flag.
    screen->addChild(box.input);
    box.input->setFocus();
    box.type("a");
    screen->setVisible(false);
    // Typed straight after hiding, with no frame or validation between, so the box may not wait
    // for either to stop taking text.
    box.type("b");
    EXPECT_EQ(box.input->text(), "a");
    EXPECT_FALSE(box.input->hasFocus());
}

TEST(TextInputTest, OneInputHasTheFocusAtATime) {
    Box box;
    auto second = box.stage->addChild(std::make_shared<TextInput>());
    box.input->setFocus();
    second->setFocus();
    EXPECT_FALSE(box.input->hasFocus());
    // The focus is held in one place for all inputs, so taking it for one releases the other.
    // Removing the focused input must clear it, or the pointer would outlive its use.
    EXPECT_EQ(TextInput::focused(), second.get());
    second->removeFromParent();
    EXPECT_EQ(TextInput::focused(), nullptr);
}

TEST(TextInputTest, CaretBlinksAndShowsAgainOnEachEdit) {
    Box box;
    box.input->setFocus();
    box.stage->validate();
    EXPECT_TRUE(box.input->isCaretShown());
    // Just past one blink period, which is enough to hide the caret once but not to bring it back.
    box.stage->advanceEnterFrame(TextInput::CARET_BLINK_TIME + 0.01);
    EXPECT_FALSE(box.input->isCaretShown());
    box.type("a");
    EXPECT_TRUE(box.input->isCaretShown());
    box.play("shift+left");
    box.stage->validate();
    EXPECT_FALSE(box.input->isCaretShown());  // a selection shows instead
    EXPECT_EQ(box.input->selectionBounds().size(), 1u);
}

TEST(TextInputTest, LongTextScrollsToKeepTheCaretInTheBox) {
    Box box;
    box.input->setFocus();
    box.type("a rather long line of text that cannot fit a box two hundred pixels wide 😀");
    box.stage->validate();
    ASSERT_GT(box.input->textWidth(), 200);
    EXPECT_GT(box.input->scrollX(), 0);
    Rectangle caret = box.input->caretBounds();
    EXPECT_GE(caret.x, 0);
    // The text is wider than 200, so a caret at its end fits these limits only because its bounds
    // are given after scrolling.
    EXPECT_LE(caret.x + caret.width, 200);

    box.play("home");
    box.stage->validate();
    EXPECT_EQ(box.input->scrollX(), 0);
    EXPECT_EQ(box.input->caretBounds().x, 0);

    box.play("ctrl+a backspace");
    box.stage->validate();
    // Emptying the text must also undo the scroll, or the next short text would start out of view.
    EXPECT_EQ(box.input->scrollX(), 0);
}

// However long the line, the box draws only what it shows: a texture has a largest size.
TEST(TextInputTest, AVeryLongLineDrawsOnlyThePartInTheBox) {
    Box box;
    box.input->setFocus();
    std::string text;
    for (int i = 0; i < 300; ++i) text += "longword 😀 ";
    box.type(text);
    box.stage->validate();
    // Makes sure the line really is longer than a large texture; a shorter one would prove nothing
    // about the part drawn.
    ASSERT_GT(box.input->textWidth(), 16384);
    auto images = [&] {
        std::vector<const Image*> found;
        // Walks the display tree below the box with an explicit stack and collects the images, so
        // the test does not depend on how deep the text image sits.
        std::vector<const DisplayObject*> open{box.input.get()};
        while (!open.empty()) {
            const DisplayObject* object = open.back();
            open.pop_back();
            if (const auto* image = dynamic_cast<const Image*>(object)) found.push_back(image);
            if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(object))
                for (int i = 0; i < container->numChildren(); ++i) open.push_back(container->getChildAt(i));
        }
        return found;
    };
    for (const char* where : {"end", "home"}) {
        box.play(where);
        box.stage->validate();
        const auto shown = images();
        ASSERT_EQ(shown.size(), 1u) << where;
        // The limit is the 200 of the box plus one pixel for rounding.
        EXPECT_LE(shown[0]->width(), 201) << where;
        // The image sits at the scroll offset within the scrolled content, so it lands back at the
        // left edge of the box.
        EXPECT_EQ(shown[0]->x(), box.input->scrollX()) << where;
    }
}

// SDL's own reports, as the window delivers them: text, a composition, keys with modifiers and
// repeats of a held key.
TEST(TextInputTest, SdlTextAndKeyReportsReachTheFocusedBox) {
    Box box;
    box.input->setFocus();
    SdlInput input(320, 480);
    NativeOverlay overlay;
    auto text = [&](Uint32 type, const char* utf8, int start = 0) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_TEXTINPUT) {
            // The event was zeroed and one byte is held back, so the text stays terminated even if
            // strncpy fills the rest.
            std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
        } else {
            std::strncpy(event.edit.text, utf8, sizeof event.edit.text - 1);
            event.edit.start = start;
        }
        EXPECT_TRUE(input.handle(event));
    };
    auto key = [&](SDL_Keycode code, Uint16 mod = KMOD_NONE, bool repeat = false) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = code;
        event.key.keysym.mod = mod;
        event.key.repeat = repeat;
        EXPECT_TRUE(input.handle(event));
    };
    text(SDL_TEXTINPUT, "h\xC3\xA9llo");
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE, KMOD_NONE, true);  // held down
    key(SDLK_LEFT, KMOD_LSHIFT);
    text(SDL_TEXTEDITING, "\xE6\x97\xA5", 1);
    // Reports are collected by handle and reach the stage only here, in the order they came.
    input.deliver(*box.stage, overlay, 0);
    // Two backspaces (one repeated) left "hél"; the composition took the place of the selected "l".
    EXPECT_EQ(box.state(), "h\xC3\xA9|");
    EXPECT_EQ(box.input->editor().displayText(), "h\xC3\xA9\xE6\x97\xA5");
    // An empty composition takes the displayed one away, so only the committed "hé" is left to
    // select and cut.
    text(SDL_TEXTEDITING, "");
    // The left and right control keys are used in turn, as either has to work as the modifier.
    key(SDLK_a, KMOD_LCTRL);
    key(SDLK_x, KMOD_RCTRL);
    input.deliver(*box.stage, overlay, 0);
    EXPECT_EQ(box.state(), "|");
    EXPECT_EQ(Clipboard::text(), "h\xC3\xA9");
}

}  // namespace
