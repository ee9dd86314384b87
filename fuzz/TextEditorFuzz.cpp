// Keys and text from the keyboard, the clipboard and the input method, one edit after another. Each
// step is a byte whose low four bits pick the edit and whose bit 0x10 holds Shift, some followed by
// a length and that many bytes of text (anything at all, as a paste may be).
#include "FuzzInput.h"

#include "runtime/text/TextEditor.h"

#include <glib.h>

#include <string>

namespace {

using halvane::runtime::TextEditor;
using halvane::fuzz::require;

// Past this the steps would only measure how fast Pango breaks long lines.
constexpr std::size_t MAX_TEXT = 4096;

// A cursor over the input. Reading at the end gives zeros and empty text instead of failing, so an
// input cut off in the middle of a step still runs.
struct Steps {
    std::string_view input;
    std::size_t at = 0;

    bool done() const { return at >= input.size(); }
    std::uint8_t byte() { return done() ? 0 : std::uint8_t(input[at++]); }
    std::string_view text(std::size_t most) {
        // The modulo keeps the length within the step's limit: with a limit of 32, a length byte
        // of 40 takes 40 % 33 = 7 bytes.
        const std::size_t length = std::min<std::size_t>(byte() % (most + 1), input.size() - at);
        const auto taken = input.substr(at, length);
        at += length;
        return taken;
    }
};

// Newline and tab lie below 0x20 and count too, so the editor's text has to stay on one line.
bool dropped(gunichar c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool onCharacter(const std::string& text, std::size_t offset) {
    // UTF-8 continuation bytes have the form 10xxxxxx. In é (C3 A9) offsets 0 and 2 pass and 1
    // fails; the end of the text passes without a byte being looked at.
    return offset <= text.size() && (offset == text.size() || (std::uint8_t(text[offset]) & 0xC0) != 0x80);
}

bool onGrapheme(const std::string& text, std::size_t offset) {
    // One step back and one forward must return to the same place. With boundaries at 0 and 3,
    // offset 1 goes back to 0, forward to 3, and fails. Offset 0 has nothing before it to step to.
    return offset == 0 || TextEditor::nextBoundary(text, TextEditor::previousBoundary(text, offset)) == offset;
}

void requireClean(const std::string& text) {
    // Has to come before the loop: g_utf8_next_char trusts the lead byte for the length and could
    // step past the end of broken text.
    require(g_utf8_validate(text.data(), gssize(text.size()), nullptr), "the text is valid UTF-8");
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p))
        require(!dropped(g_utf8_get_char(p)), "no control or bidi formatting character in the text");
}

// Runs after every edit, so a failure belongs to the step just taken.
void check(const TextEditor& editor) {
    const std::string& text = editor.text();
    requireClean(text);
    require(onCharacter(text, editor.caret()) && onCharacter(text, editor.anchor()),
            "the caret and the anchor sit on characters of the text");
    require(onGrapheme(text, editor.caret()) && onGrapheme(text, editor.anchor()),
            "the caret and the anchor sit on grapheme boundaries");
    require(editor.selectionStart() <= editor.selectionEnd(), "the selection runs forward");
    // The shown text has offsets of its own, so it is checked against displayCaret and not against
    // caret.
    const std::string shown = editor.displayText();
    requireClean(shown);
    require(onCharacter(shown, editor.displayCaret()), "the caret is shown on a character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Steps steps{halvane::fuzz::text(data, size)};
    TextEditor editor;
    std::string clipboard;
    auto paste = [&](std::string_view text) {
        // Text that would pass the limit is left out whole, not cut: with 4000 bytes held, 96 more
        // go in and 97 do not.
        if (editor.text().size() + text.size() <= MAX_TEXT) editor.insert(text);
    };
    while (!steps.done()) {
        const std::uint8_t step = steps.byte();
        const bool shift = (step & 0x10) != 0;
        // Four bits give 0 to 15 and each has a case, so no default is needed. A byte of 0x1C is
        // edit 12 with Shift: copy, then paste at once.
        switch (step & 0x0F) {
            case 0: paste(steps.text(32)); break;  // typed
            case 1: paste(steps.text(255)); break;
            case 2: editor.moveLeft(shift); break;
            case 3: editor.moveRight(shift); break;
            case 4: editor.moveWordLeft(shift); break;
            case 5: editor.moveWordRight(shift); break;
            case 6: editor.moveHome(shift); break;
            case 7: editor.moveEnd(shift); break;
            case 8: editor.backspace(); break;
            case 9: editor.deleteForward(); break;
            case 10: editor.selectAll(); break;
            case 11: {
                const std::string taken = editor.cut();
                requireClean(taken);
                // A cut with nothing to take leaves the clipboard as it was.
                if (!taken.empty()) clipboard = taken;
                break;
            }
            case 12: {
                const std::string copied = editor.selectedText();
                requireClean(copied);
                if (!copied.empty()) clipboard = copied;
                if (shift) paste(clipboard);
                break;
            }
            case 13: editor.setCaret(std::size_t(steps.byte()) * 3, shift); break;  // a tap
            // Offsets run from 0 to 765 in threes, so a tap can land past the end or inside a
            // character; check() then requires the caret to sit on a boundary.
            case 14: {
                const std::string_view preedit = steps.text(16);
                // The caret runs from -2 to 253 while the preedit has at most 16 bytes, so
                // positions before and after it are tried.
                editor.setComposition(preedit, int(steps.byte()) - 2);
                break;
            }
            case 15:
                if (shift) {
                    paste(clipboard);
                } else {
                    // This does not go through paste, but 64 bytes at most stay well under
                    // MAX_TEXT.
                    editor.setText(steps.text(64));
                }
                break;
        }
        check(editor);
    }
    return 0;
}
