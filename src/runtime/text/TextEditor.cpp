/*
 * Edits a line of UTF-8 text by byte offset while keeping the caret on whole graphemes. setText,
 * insert and setComposition filter their input through sanitize; Breaks then maps byte offsets to
 * code points and asks Pango where a cursor may stand. Insertions and deletions change text_ first
 * and call settle afterwards, because joining two pieces can make a boundary vanish. Break data is
 * computed from the whole text for each query and not kept between calls. A composition stays
 * apart from text_ and is merged in only by displayText and displayCaret.
 */
#include "runtime/text/TextEditor.h"

#include "runtime/core/Utf8.h"

#include <pango/pango.h>

#include <algorithm>
#include <vector>

namespace halvane::runtime {
namespace {

// Per code point of the text (and one past its end): its byte offset and Pango's break attributes.
struct Breaks {
    // Both vectors share one index, and the last entry stands for the end of the text: "éa" gives
    // offsets 0, 2 and 3.
    std::vector<std::size_t> offsets;
    std::vector<PangoLogAttr> attrs;

    explicit Breaks(std::string_view text) {
        // Bytes of the form 10xxxxxx continue a character, so only the others start an entry.
        // Pango expects one attribute more than there are characters, and this count matches that
        // only for valid UTF-8.
        for (std::size_t i = 0; i < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) offsets.push_back(i);
        offsets.push_back(text.size());
        attrs.resize(offsets.size());
        pango_get_log_attrs(text.data(), int(text.size()), -1, pango_language_get_default(), attrs.data(),
                            int(attrs.size()));
    }
    // The index of the code point at or before offset.
    std::size_t indexOf(std::size_t offset) const {
        // upper_bound finds the first entry past offset, so the entry before it holds offset. With
        // offsets 0, 2 and 3, byte 1 gives index 0.
        auto at = std::upper_bound(offsets.begin(), offsets.end(), offset);
        return std::size_t(at - offsets.begin()) - 1;
    }
};

// Where the composition's cursor falls, in bytes from its start.
std::size_t codePointsToBytes(std::string_view text, int count) {
    std::size_t offset = 0;
    for (int seen = 0; offset < text.size(); ++offset) {
        // seen advances on lead bytes only. For "éa" and count 1 the loop passes both bytes of é
        // and stops at 2; a count past the end gives the full size.
        if ((static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80 && seen++ == count) break;
    }
    return std::min(offset, text.size());
}

// Emoji, their modifiers and joiners, flags and keycaps.
bool isEmoji(std::string_view cluster) {
    for (const char* p = cluster.data(); p < cluster.data() + cluster.size(); p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (c == 0x200D || c == 0xFE0F || c == 0x20E3 || (c >= 0x2600 && c <= 0x27BF) ||
            (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0xE0020 && c <= 0xE007F))
            return true;
    }
    return false;
}

// Embeddings, overrides and isolates reorder everything after them: a query would show reversed.
bool isBidiControl(gunichar c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

}  // namespace

TextEditor::TextEditor(std::string_view text) { setText(text); }

void TextEditor::setText(std::string_view text) {
    text_ = sanitize(text);
    caret_ = anchor_ = text_.size();
    composition_.clear();
    compositionCursor_ = 0;
}

std::string TextEditor::selectedText() const { return text_.substr(selectionStart(), selectionEnd() - selectionStart()); }

std::string TextEditor::sanitize(std::string_view typed) {
    std::string out;
    for (std::size_t i = 0; i < typed.size();) {
        gunichar c = g_utf8_get_char_validated(typed.data() + i, gssize(typed.size() - i));
        // GLib returns -1 for an invalid sequence and -2 for one cut short. Stepping a single byte
        // lets decoding resume at the next good character, so a lone E2 82 yields two
        // replacements.
        if (c == gunichar(-1) || c == gunichar(-2)) {
            appendUtf8(out, 0xFFFD);  // one replacement per bad byte
            ++i;
            continue;
        }
        i = std::size_t(g_utf8_next_char(typed.data() + i) - typed.data());
        // The \r is skipped and the \n after it writes the space, so "a\r\nb" becomes "a b".
        if (c == '\r' && i < typed.size() && typed[i] == '\n') continue;  // one space for a Windows line break
        if (c == '\n' || c == '\r' || c == '\t') {
            out += ' ';
        } else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !isBidiControl(c)) {
            appendUtf8(out, c);
        }
    }
    return out;
}

void TextEditor::eraseSelection() {
    const std::size_t start = selectionStart();
    if (start == selectionEnd()) return;
    text_.erase(start, selectionEnd() - start);
    caret_ = anchor_ = start;
    settle(false);
}

// The text either side of an edit may join into one grapheme (a mark typed before its base, jamo
// meeting across what was erased): the caret goes to that grapheme's end after an insertion, to its
// start after an erasure.
void TextEditor::settle(bool forward) {
    // Both ends move together, so the selection is always empty after an edit.
    anchor_ = caret_;
    if (caret_ == 0 || caret_ >= text_.size()) return;
    Breaks breaks(text_);
    if (breaks.attrs[breaks.indexOf(caret_)].is_cursor_position) return;
    caret_ = anchor_ = forward ? nextBoundary(text_, caret_) : previousBoundary(text_, caret_);
}

bool TextEditor::insert(std::string_view typed) {
    std::string clean = sanitize(typed);
    composition_.clear();
    // Input that sanitizes to nothing still erases a selection. The composition is already dropped
    // by now, even when this returns false.
    if (clean.empty() && !hasSelection()) return false;
    eraseSelection();
    text_.insert(caret_, clean);
    caret_ += clean.size();
    settle(true);
    return true;
}

bool TextEditor::backspace() {
    if (hasSelection()) {
        eraseSelection();
        return true;
    }
    if (caret_ == 0) return false;
    Breaks breaks(text_);
    // The caret is past 0 and on a boundary, so index is at least 1 and index - 1 below is valid.
    std::size_t index = breaks.indexOf(caret_);
    std::size_t from = previousBoundary(text_, caret_);
    // Scripts whose graphemes are typed as several characters lose one character at a time;
    // an emoji goes whole, as it was picked whole.
    if (breaks.attrs[index].backspace_deletes_character && !isEmoji(std::string_view(text_).substr(from, caret_ - from)))
        from = breaks.offsets[index - 1];
    text_.erase(from, caret_ - from);
    caret_ = from;
    settle(false);
    return true;
}

bool TextEditor::deleteForward() {
    if (hasSelection()) {
        eraseSelection();
        return true;
    }
    if (caret_ >= text_.size()) return false;
    text_.erase(caret_, nextBoundary(text_, caret_) - caret_);
    settle(false);
    return true;
}

std::string TextEditor::cut() {
    std::string taken = selectedText();
    eraseSelection();
    return taken;
}

void TextEditor::place(std::size_t offset, bool extend) {
    caret_ = offset;
    if (!extend) anchor_ = offset;
}

void TextEditor::moveLeft(bool extend) {
    if (hasSelection() && !extend) return place(selectionStart(), false);
    place(previousBoundary(text_, caret_), extend);
}

void TextEditor::moveRight(bool extend) {
    if (hasSelection() && !extend) return place(selectionEnd(), false);
    place(nextBoundary(text_, caret_), extend);
}

void TextEditor::moveWordLeft(bool extend) {
    Breaks breaks(text_);
    std::size_t i = breaks.indexOf(caret_);
    // The step comes before the test, so a caret already at a word start moves on to the previous
    // one. In "one two" a caret at 7 stops at 4, then at 0.
    while (i > 0 && !breaks.attrs[--i].is_word_start) {}
    place(breaks.offsets[i], extend);
}

void TextEditor::moveWordRight(bool extend) {
    Breaks breaks(text_);
    std::size_t i = breaks.indexOf(caret_);
    const std::size_t last = breaks.offsets.size() - 1;
    // Mirrors moveWordLeft: in "one two" a caret at 0 stops at 3, then at 7, the end of the text.
    while (i < last && !breaks.attrs[++i].is_word_end) {}
    place(breaks.offsets[i], extend);
}

void TextEditor::moveHome(bool extend) { place(0, extend); }
void TextEditor::moveEnd(bool extend) { place(text_.size(), extend); }

void TextEditor::selectAll() {
    anchor_ = 0;
    caret_ = text_.size();
}

void TextEditor::setCaret(std::size_t offset, bool extend) {
    offset = std::min(offset, text_.size());
    // A boundary already, or the one before.
    std::size_t after = nextBoundary(text_, previousBoundary(text_, offset));
    // Stepping back and then forward returns to offset exactly when it is a boundary. In "abc", 2
    // goes to 1 and back to 2, so 2 is kept; inside a three-byte grapheme at 0, offset 1 goes to 0
    // and then 3, so the caret lands on 0.
    place(after <= offset ? after : previousBoundary(text_, offset), extend);
}

bool TextEditor::setComposition(std::string_view preedit, int cursor) {
    std::string clean = sanitize(preedit);
    bool changed = false;
    // Only the first preedit of a composition replaces the selection; later updates just swap the
    // preedit text.
    if (!clean.empty() && composition_.empty() && hasSelection()) {
        eraseSelection();
        changed = true;
    }
    composition_ = std::move(clean);
    compositionCursor_ = cursor;
    return changed;
}

std::string TextEditor::displayText() const {
    if (composition_.empty()) return text_;
    std::string shown = text_;
    shown.insert(caret_, composition_);
    return shown;
}

std::size_t TextEditor::displayCaret() const {
    if (composition_.empty()) return caret_;
    // A negative cursor puts the caret after the whole composition.
    if (compositionCursor_ < 0) return caret_ + composition_.size();
    return caret_ + codePointsToBytes(composition_, compositionCursor_);
}

std::size_t TextEditor::previousBoundary(std::string_view text, std::size_t offset) {
    if (offset == 0 || text.empty()) return 0;
    Breaks breaks(text);
    // The loop starts at the code point holding offset, and the strict comparison below passes
    // over offset itself, so the result is smaller than offset unless offset is 0.
    for (std::size_t i = breaks.indexOf(std::min(offset, text.size())) + 1; i-- > 0;)
        if (breaks.offsets[i] < offset && breaks.attrs[i].is_cursor_position) return breaks.offsets[i];
    return 0;
}

std::size_t TextEditor::nextBoundary(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return text.size();
    Breaks breaks(text);
    for (std::size_t i = breaks.indexOf(offset) + 1; i < breaks.offsets.size(); ++i)
        if (breaks.attrs[i].is_cursor_position) return breaks.offsets[i];
    return text.size();
}

}  // namespace halvane::runtime
