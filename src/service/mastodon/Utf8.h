#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as the wire gives it: anything may arrive, and what leaves these readers is always valid.
namespace halvane::mastodon::utf8 {

inline constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the well-formed sequence at the start of `text` (1 to 4), or 0 when it is not one
// (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short).
std::size_t sequenceLength(std::string_view text);

// Appends the code point as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void append(std::string& out, char32_t codePoint);

// The text with each invalid sequence replaced by U+FFFD.
std::string valid(std::string_view text);

// At most `maxBytes` of the text, cut before a sequence rather than inside one.
std::string_view prefix(std::string_view text, std::size_t maxBytes);

// A server's text fit for one line on screen: valid, at most `maxBytes`, each run of white space
// and control characters one space, trimmed.
std::string singleLine(std::string_view text, std::size_t maxBytes);

// ASCII letters lowered, and the upper-case letters of Latin-1, Latin Extended-A, Greek and Cyrillic:
// enough to match a tag typed "#Café" or "#Москва" against its name.
std::string foldCase(std::string_view text);

}  // namespace halvane::mastodon::utf8
