#pragma once

#include "service/mastodon/HtmlContext.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::mastodon {

// A stretch of the plain text that stands for something: [begin, end) are byte offsets into the
// UTF-8 text.
struct HtmlSpan {
    enum class Kind { Mention, Tag, Link, Emoji };

    std::size_t begin = 0, end = 0;
    Kind kind = Kind::Link;
    // Mention: the account's id from mentions[] (empty when no entry names it); Tag: the tag's
    // name as tags[] spells it (else as written); Link: the address; Emoji: its static_url.
    std::string target;
    // Mention: "name" or "name@host", from mentions[] or, failing that, from the link.
    std::string acct;

    bool operator==(const HtmlSpan&) const = default;
};

// The plain text of a post's `content`, an account's `note` or a comment, with its spans.
//
// Servers sanitise this HTML to p, br, span and a (Mastodon also lets through a few inline and
// block elements of remote posts). <br> is a line break, paragraphs and other blocks are set apart
// by a blank line, list items by a line break; white space runs collapse to one space as a browser
// shows them; entities are decoded; span.invisible is dropped and span.ellipsis gets "…" after its
// text; other tags go and their text stays, but script and style lose their text too. Links become
// spans (mentions, hashtags, then other http(s) links), and each `:shortcode:` of emojis[] a span of
// its own, its text kept.
//
// Whatever the input (unclosed tags, stray '<', unquoted attributes, deep nesting, invalid UTF-8,
// megabytes), the reading is one pass in linear time without recursion, and the text is valid
// UTF-8 without control characters.
struct HtmlText {
    std::string text;
    std::vector<HtmlSpan> spans;  // by begin; an Emoji span may lie inside a link's span

    static HtmlText fromHtml(std::string_view html, const HtmlContext& context = {});
    // Text that is plain already (display names, spoiler texts): made valid, control characters
    // dropped, and its shortcodes found.
    static HtmlText fromPlain(std::string_view text, const HtmlContext& context = {});
};

}  // namespace halvane::mastodon
