#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Character references of the HTML that servers send: the common named ones, decimal and hex.
namespace halvane::mastodon::html {

struct DecodedEntity {
    char32_t codePoint = 0;
    std::size_t length = 0;  // bytes of the reference, '&' to ';'
};

// The reference at the start of `text` ("&amp;", "&#233;", "&#xE9;"); nothing when it is not one
// (no ';', an unknown name, no digits). A number that names no character (0, a surrogate, past
// U+10FFFF) decodes to U+FFFD, and 128–159 to the Windows-1252 characters, as browsers do.
std::optional<DecodedEntity> decodeEntity(std::string_view text);

// Every reference decoded, every other byte kept as it is (the value of an attribute).
std::string decodeEntities(std::string_view text);

}  // namespace halvane::mastodon::html
