/*
 * Reads JSON whose fields may be missing or of another type, giving fallbacks, and writes text and
 * values back as JSON. parse() tries strict decoding first and only when that fails decodes a copy
 * rewritten by repaired(). Reads by key go through member(), then through the as… conversions,
 * which choose by the value's actual type. One check, sequenceLength(), decides for the repair,
 * validUtf8() and appendQuoted() which bytes are invalid, so the three agree.
 */
#include "service/SafeJson.h"

#include "runtime/net/BoundedJson.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace halvane::safejson {
namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence starting at p, or 0 when it is not one.
std::size_t sequenceLength(const unsigned char* p, std::size_t remaining) {
    // Reads p[0] unconditionally, so remaining must be at least 1.
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // C0 and C1 could only begin overlong forms, so two-byte leads start at C2: C0 AF would
    // otherwise be a second spelling of "/".
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would encode a value that fits in two bytes.
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        // F0 needs at least 90 to rule out overlong forms; F4 allows at most 8F because code
        // points end at U+10FFFF.
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length test must come first: it keeps p[1] and the loop below from reading past the end
    // of a cut-off sequence.
    if (remaining < length || p[1] < low || p[1] > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(p[i])) return 0;
    return length;
}

bool isValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = sequenceLength(p + i, n - i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// A static, because object() returns a reference that must stay valid after the call; emptyArray()
// does the same for array().
const Json& emptyObject() {
    static const Json value = Json::object();
    return value;
}

const Json& emptyArray() {
    static const Json value = Json::array();
    return value;
}

// Returns a view into the caller's text, which must outlive the result.
std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape starting at text[i], or -1.
int unicodeEscape(std::string_view text, std::size_t i) {
    // The size test runs first, so i may lie at the end of the text, as it does when repaired()
    // looks for a second escape after the last one.
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    int value = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int digit = hexValue(text[k]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Rewrites what strict decoding rejects inside strings and keeps everything else.
std::string repaired(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    bool inString = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Bytes outside strings are copied unchanged, so broken structure still fails in the
        // decoder. Only the quote that opens a string changes the state.
        if (!inString) {
            inString = c == '"';
            out += c;
            ++i;
        } else if (c == '"') {
            inString = false;
            out += c;
            ++i;
        } else if (c == '\\') {
            const int unit = unicodeEscape(text, i);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const int next = unicodeEscape(text, i + 6);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    out.append(text.substr(i, 12));
                    i += 12;
                } else {
                    out += "\\ufffd";
                    i += 6;
                }
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                out += "\\ufffd";
                i += 6;
            } else if (unit >= 0) {
                out.append(text.substr(i, 6));
                i += 6;
            } else if (i + 1 < text.size() && std::string_view("\"\\/bfnrt").find(text[i + 1]) != std::string_view::npos) {
                out.append(text.substr(i, 2));
                i += 2;
            } else {
                out += "\\\\";  // a stray backslash stands for itself
                ++i;
            }
        } else if (static_cast<unsigned char>(c) < 0x20) {
            switch (c) {
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default: {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out += escape;
                }
            }
            ++i;
        } else if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
            ++i;
        } else {
            const std::size_t length = sequenceLength(bytes + i, text.size() - i);
            if (length == 0) {
                out += REPLACEMENT_CHARACTER;
                // Advancing by one byte keeps a broken sequence from swallowing the closing quote:
                // E2 82 before a quote gives two replacement characters, and the quote still ends
                // the string.
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
        }
    }
    return out;
}

}  // namespace

// The pointer refers into `value` and is valid only while that element exists.
const Json* member(const Json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

// The result refers either into `value` or to the shared empty object, so it must not be kept
// beyond `value`.
const Json& object(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    return found && found->is_object() ? *found : emptyObject();
}

const Json& array(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    return found && found->is_array() ? *found : emptyArray();
}

std::string asText(const Json& value, std::string_view fallback) {
    switch (value.type()) {
        case Json::value_t::string: return validUtf8(value.get_ref<const std::string&>());
        case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float: {
            const double number = value.get<double>();
            if (!std::isfinite(number)) return std::string(fallback);
            char buffer[32];
            // Whole numbers lose their fraction, so 1234.0 reads as "1234". The 1e18 limit keeps
            // this form to 18 digits and a sign, well inside the buffer; larger values take the
            // exponent form.
            if (number == std::trunc(number) && std::fabs(number) < 1e18)
                std::snprintf(buffer, sizeof buffer, "%.0f", number);
            else
                std::snprintf(buffer, sizeof buffer, "%.17g", number);
            return buffer;
        }
        default: return std::string(fallback);
    }
}

std::string text(const Json& value, std::string_view key, std::string_view fallback) {
    const Json* found = member(value, key);
    return found ? asText(*found, fallback) : std::string(fallback);
}

std::optional<std::string> optionalText(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    // Only a missing member or null gives no value; an object, array or boolean gives an empty
    // text.
    if (!found || found->is_null()) return std::nullopt;
    return asText(*found);
}

double asNumber(const Json& value, double fallback) {
    double number = fallback;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        const std::string_view text = trimmed(value.get_ref<const std::string&>());
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The whole trimmed text must be a number: "12px", an empty text and an out-of-range
        // "1e999" all give the fallback.
        if (error != std::errc() || end != text.data() + text.size()) return fallback;
    }
    // from_chars also accepts "inf" and "nan", so the result still has to be checked.
    return std::isfinite(number) ? number : fallback;
}

double number(const Json& value, std::string_view key, double fallback) {
    const Json* found = member(value, key);
    return found ? asNumber(*found, fallback) : fallback;
}

int asInteger(const Json& value, int fallback) {
    const double read = asNumber(value, fallback);
    // Clamping comes before the cast, since casting a double outside the range of int is
    // undefined: 3e9 gives INT_MAX, while -2.7 is cast to -2.
    if (read >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (read <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(read);
}

int integer(const Json& value, std::string_view key, int fallback) {
    const Json* found = member(value, key);
    return found ? asInteger(*found, fallback) : fallback;
}

// The fallback covers null, objects and arrays; an unrecognised text such as "yes" gives false
// even when the fallback is true.
bool asBoolean(const Json& value, bool fallback) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) {
        const std::string_view text = trimmed(value.get_ref<const std::string&>());
        return text == "true" || text == "1";
    }
    return fallback;
}

bool boolean(const Json& value, std::string_view key, bool fallback) {
    const Json* found = member(value, key);
    return found ? asBoolean(*found, fallback) : fallback;
}

std::string validUtf8(std::string text) {
    // Text that is already valid is returned without building a second string.
    if (isValidUtf8(text)) return text;
    std::string out;
    out.reserve(text.size() + 8);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(bytes + i, text.size() - i);
        if (length == 0) {
            out += REPLACEMENT_CHARACTER;
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

void appendQuoted(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    out += '"';
    // Unchanged bytes are copied in runs: for a"b the quote flushes "a", its escape is written,
    // the run restarts at "b", and the final append copies that.
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = bytes[i];
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 1;
        // A valid multi-byte sequence stays in the current run; an invalid byte falls through and
        // is replaced alone.
        if (c >= 0x80 && (length = sequenceLength(bytes + i, text.size() - i)) != 0) {
            i += length;
            continue;
        }
        out.append(text, run, i - run);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 0xF];
                } else {
                    // Only bytes from 80 up that start no valid sequence get here.
                    out += REPLACEMENT_CHARACTER;
                }
        }
        run = ++i;
    }
    out.append(text, run, text.size() - run);
    out += '"';
}

std::string dump(const Json& value) {
    // Compact output, with non-ASCII text left as UTF-8 rather than escaped.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json parse(std::string_view text) {
    // Depth is checked before decoding, so a text nested too deeply is refused before a value is
    // built from it.
    if (runtime::jsonNestsDeeperThan(text)) return Json(Json::value_t::discarded);
    // The false argument turns off exceptions; a failed decode gives a discarded value, which
    // leads to the repair.
    Json value = Json::parse(text, nullptr, false);
    if (!value.is_discarded()) return value;
    return runtime::parseBoundedJson(repaired(text));
}

}  // namespace halvane::safejson
