#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// Reading entities whose shape the server does not promise: a member may be missing, null, or of
// another type (Pixelfed sends some ids as numbers). None of these throws.
namespace halvane::mastodon::json {

using Json = nlohmann::json;

// The member `key` of an object, or nullptr when `value` is no object or lacks it.
const Json* member(const Json& value, std::string_view key);

// A text member (valid UTF-8), or an integer written as text; nothing for anything else.
std::optional<std::string> optionalText(const Json& value, std::string_view key);
std::string text(const Json& value, std::string_view key);

// The member when it is an array, else an empty one.
const Json& array(const Json& value, std::string_view key);

}  // namespace halvane::mastodon::json
