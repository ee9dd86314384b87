#pragma once

#include "runtime/net/HttpRequest.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::mastodon {

// The `Link` header of a page (RFC 8288): each relation type mapped to its target, e.g. "next" and
// "prev". `<url>; rel="next prev"` gives both; rel may be quoted or not; a link with no rel, with an
// `anchor` (about another resource), or with an empty target or one holding white space or control
// characters counts for nothing, and text that is
// no link is skipped up to the next comma. Relation types are lower-cased; the first link of a type
// wins. With a base address, relative targets are resolved against it.
class LinkHeader {
public:
    static LinkHeader parse(std::string_view value, std::string_view base = {});
    // Every `link` field of an answer, in order (the names are lower case, as the loader gives them).
    static LinkHeader fromHeaders(const runtime::HttpFields& headers, std::string_view base = {});

    std::optional<std::string> url(std::string_view rel) const;
    const std::map<std::string, std::string, std::less<>>& links() const { return links_; }
    bool empty() const { return links_.empty(); }

private:
    void add(std::string_view value, std::string_view base);

    std::map<std::string, std::string, std::less<>> links_;
};

// The value of `key` in an address's query, percent-decoded ('+' as a space); when the key
// repeats, the last one counts, as the servers read it. Nothing when the key is absent.
std::optional<std::string> queryValue(std::string_view url, std::string_view key);

// The paging bounds in an address's query; an empty value counts as absent.
struct PageBounds {
    std::optional<std::string> maxID, minID, sinceID;

    static PageBounds of(std::string_view url);
    bool operator==(const PageBounds&) const = default;
};

}  // namespace halvane::mastodon
