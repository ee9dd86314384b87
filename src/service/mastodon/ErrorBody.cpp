/*
 * Finds the readable text in an error body by trying three keys in order of preference and taking
 * the first that yields a non-empty line.
 */
#include "service/mastodon/ErrorBody.h"

#include "runtime/net/BoundedJson.h"
#include "service/mastodon/JsonFields.h"
#include "service/mastodon/Utf8.h"

namespace halvane::mastodon {

std::optional<std::string> ErrorBody::message(std::string_view body) {
    const auto decoded = runtime::parseBoundedJson(body);
    if (!decoded.is_object()) return std::nullopt;
    for (const auto* key : {"error_description", "error", "message"}) {
        const auto* value = json::member(decoded, key);
        // A value of another type, such as an "error" object, passes to the next key.
        if (!value || !value->is_string()) continue;
        std::string line = utf8::singleLine(value->get_ref<const std::string&>(), LONGEST_MESSAGE);
        if (!line.empty()) return line;
    }
    return std::nullopt;
}

}  // namespace halvane::mastodon
