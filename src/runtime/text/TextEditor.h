#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvane::runtime {

// The editing state of a one-line text box, apart from any drawing: UTF-8 text, a caret and a
// selection anchor (byte offsets that always sit on grapheme boundaries), and the IME composition
// in progress, which is shown at the caret but is not part of the text until committed.
class TextEditor {
public:
    explicit TextEditor(std::string_view text = {});

    const std::string& text() const { return text_; }
    // Caret at the end, nothing selected, any composition dropped.
    void setText(std::string_view text);

    std::size_t caret() const { return caret_; }
    std::size_t anchor() const { return anchor_; }
    bool hasSelection() const { return caret_ != anchor_; }
    std::size_t selectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
    std::size_t selectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
    std::string selectedText() const;

    // The edits return true when the text changed. Typed and pasted text replaces the selection;
    // invalid UTF-8 becomes U+FFFD, line breaks and tabs become spaces, other control characters
    // and the bidirectional embeddings, overrides and isolates are dropped.
    bool insert(std::string_view typed);
    // The grapheme before the caret (or the selection); a character only where the script
    // composes graphemes from several typed characters.
    bool backspace();
    bool deleteForward();
    // The selection's text, removed.
    std::string cut();

    // Without extend, a selection collapses to its near end instead of moving.
    void moveLeft(bool extend = false);
    void moveRight(bool extend = false);
    // To the start of this or the previous word, to the end of this or the next one.
    void moveWordLeft(bool extend = false);
    void moveWordRight(bool extend = false);
    void moveHome(bool extend = false);
    void moveEnd(bool extend = false);
    void selectAll();
    // The caret at a byte offset, moved back to the grapheme boundary at or before it.
    void setCaret(std::size_t offset, bool extend = false);

    // The preedit text of an input method and its cursor in code points; empty ends it. Starting a
    // composition replaces the selection.
    bool setComposition(std::string_view preedit, int cursor = -1);
    const std::string& composition() const { return composition_; }
    // The text as shown: the composition inserted at the caret.
    std::string displayText() const;
    // Where the caret is drawn in displayText: inside the composition at its cursor.
    std::size_t displayCaret() const;

    // Grapheme boundaries of a text, for tests and callers that place carets.
    static std::size_t previousBoundary(std::string_view text, std::size_t offset);
    static std::size_t nextBoundary(std::string_view text, std::size_t offset);
    // Valid UTF-8 on one line, as insert keeps it.
    static std::string sanitize(std::string_view typed);

private:
    void eraseSelection();
    void settle(bool forward);
    void place(std::size_t offset, bool extend);

    std::string text_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    std::string composition_;
    int compositionCursor_ = 0;
};

}  // namespace halvane::runtime
