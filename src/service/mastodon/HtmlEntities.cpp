/*
 * Decodes HTML character references, one at a time or through a whole string. decodeEntity checks
 * the form and sends numbers to numeric() and names to a binary search of a sorted table built at
 * compile time. It reports how many bytes the reference took, and decodeEntities uses that to step
 * over it. Whatever fails to decode stays in the text as written.
 */
#include "service/mastodon/HtmlEntities.h"

#include "service/mastodon/Utf8.h"

#include <algorithm>
#include <array>
#include <utility>

namespace halvane::mastodon::html {
namespace {

using Named = std::pair<std::string_view, char32_t>;

// Sorted by name (byte order), for a binary search.
constexpr auto NAMED = [] {
    // The count is part of the check: a 151st entry does not compile, and a removed one leaves an
    // empty name at the end, which breaks the sort order asserted below.
    std::array<Named, 150> names{{
        {"AElig", 198},   {"Aacute", 193}, {"Acirc", 194},   {"Agrave", 192},  {"Aring", 197},   {"Atilde", 195},
        {"Auml", 196},    {"Ccedil", 199}, {"Dagger", 8225}, {"ETH", 208},     {"Eacute", 201},  {"Ecirc", 202},
        {"Egrave", 200},  {"Euml", 203},   {"Iacute", 205},  {"Icirc", 206},   {"Igrave", 204},  {"Iuml", 207},
        {"Ntilde", 209},  {"OElig", 338},  {"Oacute", 211},  {"Ocirc", 212},   {"Ograve", 210},  {"Oslash", 216},
        {"Otilde", 213},  {"Ouml", 214},   {"Prime", 8243},  {"Scaron", 352},  {"THORN", 222},   {"Uacute", 218},
        {"Ucirc", 219},   {"Ugrave", 217}, {"Uuml", 220},    {"Yacute", 221},  {"Yuml", 376},    {"aacute", 225},
        {"acirc", 226},   {"acute", 180},  {"aelig", 230},   {"agrave", 224},  {"amp", 38},      {"apos", 39},
        {"aring", 229},   {"asymp", 8776}, {"atilde", 227},  {"auml", 228},    {"bdquo", 8222},  {"brvbar", 166},
        {"bull", 8226},   {"ccedil", 231}, {"cedil", 184},   {"cent", 162},    {"circ", 710},    {"clubs", 9827},
        {"copy", 169},    {"curren", 164}, {"dagger", 8224}, {"darr", 8595},   {"deg", 176},     {"diams", 9830},
        {"divide", 247},  {"eacute", 233}, {"ecirc", 234},   {"egrave", 232},  {"emsp", 8195},   {"ensp", 8194},
        {"eth", 240},     {"euml", 235},   {"euro", 8364},   {"fnof", 402},    {"frac12", 189},  {"frac14", 188},
        {"frac34", 190},  {"ge", 8805},    {"gt", 62},       {"harr", 8596},   {"hearts", 9829}, {"hellip", 8230},
        {"iacute", 237},  {"icirc", 238},  {"iexcl", 161},   {"igrave", 236},  {"infin", 8734},  {"iquest", 191},
        {"iuml", 239},    {"laquo", 171},  {"larr", 8592},   {"ldquo", 8220},  {"le", 8804},     {"lrm", 8206},
        {"lsaquo", 8249}, {"lsquo", 8216}, {"lt", 60},       {"macr", 175},    {"mdash", 8212},  {"micro", 181},
        {"middot", 183},  {"minus", 8722}, {"nbsp", 160},    {"ndash", 8211},  {"ne", 8800},     {"not", 172},
        {"ntilde", 241},  {"oacute", 243}, {"ocirc", 244},   {"oelig", 339},   {"ograve", 242},  {"ordf", 170},
        {"ordm", 186},    {"oslash", 248}, {"otilde", 245},  {"ouml", 246},    {"para", 182},    {"permil", 8240},
        {"plusmn", 177},  {"pound", 163},  {"prime", 8242},  {"quot", 34},     {"raquo", 187},   {"rarr", 8594},
        {"rdquo", 8221},  {"reg", 174},    {"rlm", 8207},    {"rsaquo", 8250}, {"rsquo", 8217},  {"sbquo", 8218},
        {"scaron", 353},  {"sect", 167},   {"shy", 173},     {"spades", 9824}, {"sup1", 185},    {"sup2", 178},
        {"sup3", 179},    {"szlig", 223},  {"thinsp", 8201}, {"thorn", 254},   {"tilde", 732},   {"times", 215},
        {"trade", 8482},  {"uacute", 250}, {"uarr", 8593},   {"ucirc", 251},   {"ugrave", 249},  {"uml", 168},
        {"uuml", 252},    {"yacute", 253}, {"yen", 165},     {"yuml", 255},    {"zwj", 8205},    {"zwnj", 8204},
    }};
    return names;
}();

// lower_bound in decodeEntity depends on this. Byte order puts capitals before small letters, so
// "Yuml" comes before "aacute".
static_assert(std::ranges::is_sorted(NAMED, {}, &Named::first), "the names must stay sorted");

// What browsers make of the references &#128; to &#159; (Windows-1252); 0 where it has none.
constexpr std::array<char32_t, 32> WINDOWS_1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Limits how far decodeEntity looks for the ';'. The longest names in the table have six
// characters; one of more than eight would never be found.
constexpr std::size_t LONGEST_NAME = 8;
constexpr char32_t REPLACEMENT = 0xFFFD;

// Returns -1 for whatever is no digit in the base, which ends the number.
int digitValue(char c, int base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Expects text to start with "&#". For "&#xE9;" the digits start at 3, E and 9 give 14 * 16 + 9 =
// 233, and the length is 6 with the ';'.
std::optional<DecodedEntity> numeric(std::string_view text) {
    std::size_t i = 2;  // past "&#"
    int base = 10;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    const std::size_t digitsAt = i;
    char32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0) break;
        // Saturates: any value past U+10FFFF is as bad as any other.
        value = std::min<char32_t>(value * base + digit, 0x110000);
    }
    // Covers "&#;" and "&#x;", a reference cut off by the end of the text, and one without its
    // ';'.
    if (i == digitsAt || i >= text.size() || text[i] != ';') return std::nullopt;
    // Runs after the loop, so the saturated 0x110000 is caught here too.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = REPLACEMENT;
    // "&#150;" is entry 150 - 128 = 22, U+2013. Where the entry is 0 the value stays, so "&#129;"
    // remains U+0081.
    if (value >= 0x80 && value <= 0x9F && WINDOWS_1252[value - 0x80] != 0) value = WINDOWS_1252[value - 0x80];
    return DecodedEntity{value, i + 1};
}

}  // namespace

std::optional<DecodedEntity> decodeEntity(std::string_view text) {
    if (text.size() < 3 || text[0] != '&') return std::nullopt;
    if (text[1] == '#') return numeric(text);
    // The '&', eight characters and the ';' make ten bytes, so a lone '&' in a long text costs
    // only a short search.
    const auto end = text.substr(0, LONGEST_NAME + 2).find(';');
    if (end == std::string_view::npos) return std::nullopt;
    const auto name = text.substr(1, end - 1);
    const auto found = std::lower_bound(NAMED.begin(), NAMED.end(), name,
                                        [](const Named& entry, std::string_view key) { return entry.first < key; });
    // lower_bound gives the first name not below the key, so equality still has to be checked.
    // Case counts: "Eacute" and "eacute" differ.
    if (found == NAMED.end() || found->first != name) return std::nullopt;
    return DecodedEntity{found->second, end + 1};
}

// Makes a single pass: "&amp;lt;" becomes "&lt;" and is not decoded again.
std::string decodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            if (const auto entity = decodeEntity(text.substr(i))) {
                utf8::append(out, entity->codePoint);
                i += entity->length;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

}  // namespace halvane::mastodon::html
