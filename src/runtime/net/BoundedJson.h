#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

// The one way JSON from outside (the service, stored records, the stand-in's requests) is decoded.
// Copying, comparing and encoding a decoded value recurse once per level of nesting, so a text
// nested tens of thousands deep would overflow the stack long after it was parsed; such a text is
// refused here, before it is parsed. Header-only, so the stand-in service shares it.
namespace halvane::runtime {

inline constexpr int MAX_JSON_DEPTH = 256;

// True when arrays and objects nest deeper than maxDepth. Counts brackets outside strings, so it
// is exact for JSON and harmless for other text (which does not decode anyway).
inline bool jsonNestsDeeperThan(std::string_view text, int maxDepth = MAX_JSON_DEPTH) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Decodes without throwing; a text that is no JSON, or nests deeper than maxDepth, gives a
// discarded value (is_discarded()).
inline nlohmann::json parseBoundedJson(std::string_view text, int maxDepth = MAX_JSON_DEPTH) {
    if (jsonNestsDeeperThan(text, maxDepth)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace halvane::runtime
