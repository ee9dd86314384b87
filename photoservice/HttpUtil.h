#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvane::photoservice {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Percent-decoding; `plusIsSpace` for query and form text. Bad escapes are kept as written.
std::string percentDecode(std::string_view text, bool plusIsSpace);
std::string percentEncode(std::string_view text);
// Pairs in the order written, for the request log and for "first value wins" lookups.
QueryPairs parseQuery(std::string_view query);
const std::string* findValue(const QueryPairs& pairs, std::string_view key);
std::string htmlEscape(std::string_view text);

// Strictly decimal, no sign, fits in int64; nothing else.
std::optional<std::int64_t> parseId(std::string_view text);

std::string randomHex(std::size_t bytes);
std::string hashHex(std::string_view secret);  // keyed-free BLAKE2b, for stored tokens and sessions

}  // namespace halvane::photoservice
