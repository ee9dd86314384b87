/*
 * Checks, cuts, cleans and lower-cases UTF-8 text. One function measures the sequence at the front
 * and gives 0 for malformed bytes; the cleaning and folding loops step by it, put a replacement in
 * for each bad byte and go on at the next. Case is folded by arithmetic on code points for a few
 * alphabets, without locale or tables.
 */
#include "service/mastodon/Utf8.h"

namespace halvane::mastodon::utf8 {
namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

char32_t lowerCodePoint(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 32;  // Latin-1, not ×
    if (c >= 0x100 && c <= 0x17F) {                // Latin Extended-A
        if (c == 0x178) return 0xFF;
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        // Pairs sit side by side with the capital first, on even numbers in much of the block
        // (0x100 and 0x101) but on odd ones in these two runs (0x139 and 0x13A).
        const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return (c % 2 == (oddPairs ? 1u : 0u)) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

}  // namespace

std::size_t sequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // The narrowed ranges refuse code points spelled longer than needed (E0, F0), surrogates
        // (ED) and anything above 10FFFF (F4).
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Length is compared before p[1] is read, so a sequence cut off at the end counts as
    // malformed.
    if (text.size() < length || p[1] < low || p[1] > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(p[i])) return 0;
    return length;
}

void append(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        out += REPLACEMENT;
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string valid(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(text.substr(i));
        if (length == 0) {
            out += REPLACEMENT;
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string_view prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[end] is the first byte left out. For "aé" (61 C3 A9) and a limit of 2 it is A9, a
    // continuation, so the cut moves back to C3 and leaves "a".
    std::size_t end = maxBytes;
    while (end > 0 && isContinuation(static_cast<unsigned char>(text[end]))) --end;
    return text.substr(0, end);
}

std::string singleLine(std::string_view text, std::size_t maxBytes) {
    // The limit counts bytes of the input, before replacements are put in.
    const std::string clean = valid(prefix(text, maxBytes));
    std::string out;
    out.reserve(clean.size());
    bool gap = false;
    for (const char c : clean) {
        // Bytes of longer sequences are 0x80 or above, so testing single bytes cannot split a
        // character.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            // A gap is only noted here and written before the next visible character, so none
            // appears at either end: "  a   b " gives "a b".
            gap = !out.empty();
            continue;
        }
        if (gap) out += ' ';
        gap = false;
        out += c;
    }
    return out;
}

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(text.substr(i));
        if (length == 0) {
            out += REPLACEMENT;
            ++i;
            continue;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(text.data() + i);
        // Masks off the length marker, leaving 5, 4 or 3 bits. É (C3 89) gives 3, then (3 << 6) |
        // 9 = 0xC9, which folds to 0xE9.
        char32_t c = length == 1 ? p[0] : p[0] & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (p[k] & 0x3F);
        append(out, lowerCodePoint(c));
        i += length;
    }
    return out;
}

}  // namespace halvane::mastodon::utf8
