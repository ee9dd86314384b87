/*
 * Each reader goes through member(), which turns a missing key or a non-object into nullptr, and
 * checks the type before it takes the value.
 */
#include "service/mastodon/JsonFields.h"

#include "service/mastodon/Utf8.h"

#include <cstdint>

namespace halvane::mastodon::json {

const Json* member(const Json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

std::optional<std::string> optionalText(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    if (!found) return std::nullopt;
    if (found->is_string()) return utf8::valid(found->get_ref<const std::string&>());
    // Unsigned is tested first: is_number_integer() is true for unsigned numbers too, and one
    // above the int64 range would come out negative.
    if (found->is_number_unsigned()) return std::to_string(found->get<std::uint64_t>());
    if (found->is_number_integer()) return std::to_string(found->get<std::int64_t>());
    return std::nullopt;
}

std::string text(const Json& value, std::string_view key) { return optionalText(value, key).value_or(""); }

const Json& array(const Json& value, std::string_view key) {
    // Shared by all calls, so the returned reference stays valid when nothing is found.
    static const Json empty = Json::array();
    const Json* found = member(value, key);
    return found && found->is_array() ? *found : empty;
}

}  // namespace halvane::mastodon::json
