#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvane::mastodon {

// The message in the body of an error answer: Mastodon's {"error": "..."} (with OAuth's
// "error_description", which is the readable one, preferred), or Laravel's {"message": "..."} from
// Pixelfed. One line, at most 300 bytes. Nothing when the body holds none: empty, HTML, other JSON,
// or nested too deep.
struct ErrorBody {
    static constexpr std::size_t LONGEST_MESSAGE = 300;

    static std::optional<std::string> message(std::string_view body);
};

}  // namespace halvane::mastodon
