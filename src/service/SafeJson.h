#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// Reading JSON that may not have the shape we expect. The service was not always tidy (numbers where
// texts belong, texts where numbers belong, null where an object belongs, keys missing, invalid
// UTF-8), and local records can be damaged, so every model record reads its fields through these.
// None of them throws; each falls back to an empty or zero value.
namespace halvane::safejson {

using Json = nlohmann::json;

// The member `key` of an object, or nullptr when `value` is no object or lacks it.
const Json* member(const Json& value, std::string_view key);

// The member as an object; an empty object when it is missing, null or of another type.
const Json& object(const Json& value, std::string_view key);
// The member as an array; an empty array otherwise.
const Json& array(const Json& value, std::string_view key);

// A text, or a number written as a text (integers without a fraction: 1234 → "1234"). Anything
// else gives `fallback`. The result is always valid UTF-8.
std::string asText(const Json& value, std::string_view fallback = "");
std::string text(const Json& value, std::string_view key, std::string_view fallback = "");
// As text(), but a missing member or null gives no value.
std::optional<std::string> optionalText(const Json& value, std::string_view key);

// A number, or a text holding a decimal number ("1400000000", " 12.5"). Non-finite values and
// anything else give `fallback`.
double asNumber(const Json& value, double fallback = 0);
double number(const Json& value, std::string_view key, double fallback = 0);
// As number(), truncated toward zero and clamped to the 32-bit range.
int asInteger(const Json& value, int fallback = 0);
int integer(const Json& value, std::string_view key, int fallback = 0);

// true, a non-zero number, or the text "true" or "1"; other texts are false.
bool asBoolean(const Json& value, bool fallback = false);
bool boolean(const Json& value, std::string_view key, bool fallback = false);

// Invalid UTF-8 sequences replaced by U+FFFD.
std::string validUtf8(std::string text);

// Appends `text` as a JSON string literal, quotes included; invalid UTF-8 becomes U+FFFD.
void appendQuoted(std::string& out, std::string_view text);

// Encodes without ever throwing: invalid UTF-8 in a text is replaced by U+FFFD.
std::string dump(const Json& value);

// Decodes a JSON text leniently: raw control characters inside strings (line breaks), invalid
// UTF-8 bytes and unpaired surrogate escapes are repaired before decoding. A text that is still no
// JSON, or that nests deeper than runtime::MAX_JSON_DEPTH, gives a discarded value (is_discarded()),
// never an exception.
Json parse(std::string_view text);

}  // namespace halvane::safejson
