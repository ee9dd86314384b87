#pragma once

#include "runtime/net/HttpRequest.h"

#include <string>
#include <string_view>

namespace halvane::runtime {

// Percent-encoding of UTF-8 text for its place in an address. Unreserved characters
// (A-Z a-z 0-9 - . _ ~) stay; every other byte becomes %XX.
std::string encodePathSegment(std::string_view text);
std::string encodeQueryValue(std::string_view text);
// key=value&key=value with both sides encoded, in the given order (also the form body of a POST).
std::string encodeForm(const HttpFields& fields);
// Decodes %XX, and '+' as a space when `plusIsSpace` (form bodies and queries).
std::string decodePercent(std::string_view text, bool plusIsSpace = true);

// Builds base?k=v&k=v keeping the order of the keys; `base` may already hold a query.
class QueryBuilder {
public:
    explicit QueryBuilder(std::string base) : url_(std::move(base)) {}
    QueryBuilder& add(std::string_view key, std::string_view value);
    // Appends text that is already encoded as it is (e.g. an address the service gave as a value).
    QueryBuilder& addRaw(std::string_view key, std::string_view encodedValue);
    const std::string& str() const { return url_; }
    operator const std::string&() const { return url_; }

private:
    void separator();
    std::string url_;
};

// The address with the values of secret query and fragment keys (access_token) replaced by
// "[redacted]", for logs and error texts.
std::string redactUrl(std::string_view url);

}  // namespace halvane::runtime

namespace halvane::runtime {

// `reference` (absolute, or relative as in a Location header or a form action) resolved against
// `base`; empty when it cannot be resolved.
std::string resolveUrl(std::string_view base, std::string_view reference);

}  // namespace halvane::runtime
