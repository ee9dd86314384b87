/*
 * Turns the values of HTTP Link headers into a table from relation type to address, and reads
 * paging ids out of an address's query. parse() and fromHeaders() both feed add(), which walks one
 * value with a Scanner and stores the usable links in links_, where url() looks them up. Types are
 * lowered both on storing and on lookup, so the two must change together. PageBounds::of() needs
 * no table: it works on an address alone, through queryValue().
 */
#include "service/mastodon/LinkHeader.h"

#include "runtime/net/UrlEncoding.h"

#include <algorithm>

namespace halvane::mastodon {
namespace {

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isWhitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isWhitespace(text.back())) text.remove_suffix(1);
    return text;
}

// Walks one header value. Positions only move forward, so any input takes linear time.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool atEnd() const { return i_ >= text_.size(); }
    // Reads without a bounds check, so atEnd() must be tested first.
    char peek() const { return text_[i_]; }
    void advance() { ++i_; }

    void skipWhitespace() {
        while (!atEnd() && isWhitespace(peek())) ++i_;
    }

    // Skips to the next `stop` character (not consumed) outside a quoted string.
    void skipTo(std::string_view stops) {
        while (!atEnd() && stops.find(peek()) == std::string_view::npos) {
            if (peek() == '"') {
                // The string is skipped whole, so the comma in title="a, b" does not end the link.
                quoted();
            } else {
                ++i_;
            }
        }
    }

    // At '<': the text up to '>', consumed; nothing when no '>' follows.
    std::optional<std::string_view> target() {
        const auto close = text_.find('>', i_ + 1);
        if (close == std::string_view::npos) {
            i_ = text_.size();
            return std::nullopt;
        }
        const auto inside = text_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
        return trimmed(inside);
    }

    // May return an empty text without moving, as on ";;"; add() still makes progress because it
    // has consumed the ';' before.
    std::string_view token() {
        const std::size_t start = i_;
        while (!atEnd() && !isWhitespace(peek()) && peek() != ';' && peek() != ',' && peek() != '=') ++i_;
        return text_.substr(start, i_ - start);
    }

    // At '"': the string's value with its escapes undone; an unterminated one runs to the end.
    std::string quoted() {
        std::string value;
        ++i_;
        while (!atEnd() && peek() != '"') {
            // The backslash is stepped over and the next character taken as it is, so \" does not
            // close the string; a backslash that ends the input is kept.
            if (peek() == '\\' && i_ + 1 < text_.size()) ++i_;
            value += text_[i_++];
        }
        if (!atEnd()) ++i_;
        return value;
    }

private:
    std::string_view text_;
    std::size_t i_ = 0;
};

}  // namespace

LinkHeader LinkHeader::parse(std::string_view value, std::string_view base) {
    LinkHeader header;
    header.add(value, base);
    return header;
}

LinkHeader LinkHeader::fromHeaders(const runtime::HttpFields& headers, std::string_view base) {
    LinkHeader header;
    for (const auto& [name, value] : headers)
        if (lower(name) == "link") header.add(value, base);
    return header;
}

void LinkHeader::add(std::string_view value, std::string_view base) {
    Scanner scan(value);
    while (true) {
        while (!scan.atEnd() && (isWhitespace(scan.peek()) || scan.peek() == ',')) scan.advance();
        if (scan.atEnd()) return;
        if (scan.peek() != '<') {
            scan.skipTo(",");
            continue;
        }
        const auto target = scan.target();
        // Without a '>' the rest of the value cannot be read; links stored before it stay.
        if (!target) return;
        std::optional<std::string> rel;
        bool anchored = false;
        while (true) {
            scan.skipWhitespace();
            if (scan.atEnd() || scan.peek() == ',') break;
            if (scan.peek() != ';') {
                // Stray text after a value, such as the "=x" left over from rel==x, is passed over
                // up to the next parameter or link.
                scan.skipTo(";,");
                continue;
            }
            scan.advance();
            scan.skipWhitespace();
            const std::string name = lower(scan.token());
            scan.skipWhitespace();
            std::string parameter;
            // A name without '=' has an empty value. A bare rel still counts as the first one, and
            // the link is then stored under no type.
            if (!scan.atEnd() && scan.peek() == '=') {
                scan.advance();
                scan.skipWhitespace();
                if (!scan.atEnd() && scan.peek() == '"') {
                    parameter = scan.quoted();
                } else {
                    parameter = std::string(scan.token());
                }
            }
            if (name == "rel" && !rel) rel = std::move(parameter);  // later rel parameters are ignored
            // An anchor makes the link start from another resource than the one fetched, so the
            // link is dropped below.
            if (name == "anchor") anchored = true;
        }
        // No address holds white space or control characters; such a target is no link.
        const bool unusable = target->empty() || std::ranges::any_of(*target, [](char c) {
                                  // The cast keeps bytes of UTF-8 letters, negative where char is
                                  // signed, from counting as below 0x20.
                                  return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
                              });
        if (!rel || anchored || unusable) continue;
        const std::string resolved = base.empty() ? std::string(*target) : runtime::resolveUrl(base, *target);
        if (resolved.empty()) continue;
        // rel="next last" stores the same address under both types. The view points into rel,
        // which must stay unchanged during the loop.
        std::string_view types = *rel;
        while (!types.empty()) {
            while (!types.empty() && isWhitespace(types.front())) types.remove_prefix(1);
            std::size_t end = 0;
            while (end < types.size() && !isWhitespace(types[end])) ++end;
            if (end > 0) links_.emplace(lower(types.substr(0, end)), resolved);
            types.remove_prefix(end);
        }
    }
}

std::optional<std::string> LinkHeader::url(std::string_view rel) const {
    const auto found = links_.find(lower(rel));
    if (found == links_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> queryValue(std::string_view url, std::string_view key) {
    // The fragment goes first, since a '?' after '#' starts no query.
    url = url.substr(0, url.find('#'));
    const auto question = url.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view query = url.substr(question + 1);
    std::optional<std::string> found;
    // Pairs are split before decoding, so %26 or %3D inside a value cannot break it up. The last
    // of repeated keys wins: a=1&a=2 gives 2 for a. A key without '=' gives an empty text, not
    // nothing.
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto pair = query.substr(0, amp);
        const auto equals = pair.find('=');
        if (runtime::decodePercent(pair.substr(0, equals)) == key)
            found = equals == std::string_view::npos ? std::string() : runtime::decodePercent(pair.substr(equals + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return found;
}

// An empty parameter counts as absent: ?max_id=&min_id=5 gives a min_id of 5 and no other bound.
PageBounds PageBounds::of(std::string_view url) {
    const auto read = [&](std::string_view key) -> std::optional<std::string> {
        auto value = queryValue(url, key);
        if (value && value->empty()) return std::nullopt;
        return value;
    };
    return {read("max_id"), read("min_id"), read("since_id")};
}

}  // namespace halvane::mastodon
