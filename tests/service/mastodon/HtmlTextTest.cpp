/*
 * Tests the reading of post HTML into plain text plus spans that mark links, mentions, tags and
 * custom emoji by byte offset. A context built from the post's entity lists supplies the ids,
 * spellings and image addresses that the markup lacks. The tests go from line breaks and entities
 * through each kind of span to broken and very large input, and a shared check holds some results
 * to rules that must be true whatever the input was.
 */
#include "service/mastodon/HtmlText.h"

#include "service/mastodon/Utf8.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace halvane::mastodon {
namespace {

using Kind = HtmlSpan::Kind;

// What must hold for any input: valid UTF-8 without control characters but line breaks, spans
// inside the text and in order.
void expectWellFormed(const HtmlText& result) {
    // valid returns its input with bad sequences replaced, so getting the same text back means
    // there was nothing to replace.
    EXPECT_EQ(utf8::valid(result.text), result.text);
    for (const char c : result.text) {
        // Where char is signed, the bytes of a non-ASCII letter are negative and would fail the
        // comparison with 0x20 without this cast.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 || c == '\n') << "control character " << int(byte);
        EXPECT_NE(byte, 0x7F);
    }
    std::size_t previous = 0;
    for (const auto& span : result.spans) {
        EXPECT_LT(span.begin, span.end);
        EXPECT_LE(span.end, result.text.size());
        // Equal starts are allowed, because an emoji at the start of a link begins where the link
        // does. Empty spans are not.
        EXPECT_GE(span.begin, previous);
        previous = span.begin;
    }
}

std::string repeat(std::string_view part, std::size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

// A paragraph's edge is worth an empty line and a list item's edge a single line break.
// Neighbouring edges merge, so a <br> just before </p> adds nothing, and breaks at the start or
// end of the text vanish. White space shrinks to one space except inside <pre>, and the contents
// of script and style are dropped with their tags.
TEST(HtmlTextTest, BlocksBreaksAndWhiteSpaceBecomeLines) {
    struct Case {
        std::string_view html, text;
    };
    const Case cases[] = {
        {"<p>Hello</p><p>World</p>", "Hello\n\nWorld"},
        {"<p>a<br>b<br/>c<br />d</p>", "a\nb\nc\nd"},
        {"line one<br />\nline two", "line one\nline two"},  // Pixelfed's nl2br keeps the newline
        {"  lots   of \n\t space  ", "lots of space"},
        {"<p>a</p>\n<p>b</p>", "a\n\nb"},
        {"<p></p><p>x</p><p></p>", "x"},
        {"<br><br>x<br><br>", "x"},
        {"a<br><br>b", "a\n\nb"},
        {"a<br></p><p>b", "a\n\nb"},
        {"text</p><p>more", "text\n\nmore"},
        {"a</br>b", "a\nb"},
        {"<p>one<p>two", "one\n\ntwo"},
        {"<ul><li>one</li><li>two</li></ul>after", "one\ntwo\n\nafter"},
        {"<blockquote>quoted</blockquote>reply", "quoted\n\nreply"},
        {"<h1>Title</h1>body", "Title\n\nbody"},
        {"<pre>a  b\n c</pre>", "a  b\n c"},
        {"<b>bold</b> and <em>it</em><code>x</code>", "bold and itx"},
        {"x <span> y </span> z", "x y z"},
        {"x<script>alert('<p>')</script>y<style>p{}</style>z", "xyz"},
        {"<!-- note -->x<!DOCTYPE html><?php echo 1 ?>y<!-->z", "xyz"},
        {"<P CLASS=x>Upper</P>Case<BR>end", "Upper\n\nCase\nend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const auto result = HtmlText::fromHtml(c.html);
        EXPECT_EQ(result.text, c.text);
        EXPECT_TRUE(result.spans.empty());
    }
}

// A reference counts only with its semicolon and exact name, so "&amp" and "&AMP;" stay as typed.
// Numbers that are no character, such as 0, a surrogate or one above 0x10FFFF, become U+FFFD,
// while 128 to 159 follow the Windows-1252 table as in browsers: 150 gives U+2013. Decoded spaces
// and line feeds collapse like typed ones, but a no-break space stays. A decoded '<' is text and
// never opens a tag.
TEST(HtmlTextTest, EntitiesDecodeAndBadOnesStayAsText) {
    struct Case {
        std::string_view html, text;
    };
    const Case cases[] = {
        {"&amp; &lt;b&gt; &quot;q&quot; &#39;s&#x27; &apos;", "& <b> \"q\" 's' '"},
        {"caf&eacute; &hellip; &#233; &#xE9; &#XE9; &mdash;&euro;",
         "caf\u00e9 \u2026 \u00e9 \u00e9 \u00e9 \u2014\u20ac"},
        {"&nbsp;x&nbsp;&nbsp;y", "\u00a0x\u00a0\u00a0y"},
        {"&bogus; &amp &#; &#x; &#12a; &AMP; & alone &", "&bogus; &amp &#; &#x; &#12a; &AMP; & alone &"},
        {"&#0; &#xD800; &#x110000; &#99999999999999999999;", "\ufffd \ufffd \ufffd \ufffd"},
        {"&#150;&#128;", "\u2013\u20ac"},
        {"&#10;a&#32;&#32;&#9;b&#10;", "a b"},
        {"&#27;[31mx&#1;", "[31mx"},
        {"&lt;script&gt;alert(1)&lt;/script&gt;", "<script>alert(1)</script>"},
        {"&#128512;", "\U0001F600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(HtmlText::fromHtml(c.html).text, c.text);
    }
}

TEST(HtmlTextTest, InvisibleSpansGoAndEllipsisSpansEndInAnEllipsis) {
    const std::string href = "https://example.com/a/very/long/path/that/goes/on";
    const auto result = HtmlText::fromHtml(
        "<p>See <a href=\"" + href +
        "\" rel=\"nofollow noopener noreferrer\" target=\"_blank\"><span class=\"invisible\">https://</span><span "
        "class=\"ellipsis\">example.com/a/very/long/path/th</span><span class=\"invisible\">at/goes/on</span></a> "
        "now</p>");
    EXPECT_EQ(result.text, "See example.com/a/very/long/path/th\u2026 now");
    ASSERT_EQ(result.spans.size(), 1u);
    // The link starts after "See " and stops before " now", four bytes at each end, so the added
    // ellipsis belongs to it. The target is the full href, not the shortened text.
    EXPECT_EQ(result.spans[0], (HtmlSpan{4, result.text.size() - 4, Kind::Link, href, ""}));

    // The space before the closing tag moves behind the ellipsis instead of standing between it
    // and the word.
    EXPECT_EQ(HtmlText::fromHtml("<span class=ellipsis>cut here </span> next").text, "cut here\u2026 next");
    // Nested inside an invisible span, breaks and ellipses are invisible too.
    EXPECT_EQ(HtmlText::fromHtml("a<span class=\"x invisible\">b<br><span class=ellipsis>c</span><p>d</span>e").text,
              "ae");
    // An invisible span that the anchor or the paragraph leaves open ends with it.
    EXPECT_EQ(HtmlText::fromHtml("<a href=\"https://x.example\"><span class=invisible>hidden</a> shown").text, "shown");
    EXPECT_EQ(HtmlText::fromHtml("<p><span class=invisible>hidden</p><p>shown</p>").text, "shown");
}

// An entry is looked for by the link's address, then by the acct in the text, then by the user
// name regardless of case. The name alone decides only when a single entry has it. If nothing
// fits, the span is still a mention, with an empty id and an acct made from the text and the
// link's host.
TEST(HtmlTextTest, MentionLinksNameTheirAccountThroughMentions) {
    HtmlContext context;
    // The two entries named dan make the bare name ambiguous, so "@dan" on a third host must not
    // get the id of either.
    context.mentions = {
        {"1", "alice", "alice", "https://mastodon.social/@alice"},
        {"2", "bob", "bob@remote.example", "https://remote.example/users/bob"},
        {"3", "dan", "dan@one.example", "https://one.example/@dan"},
        {"4", "dan", "dan@two.example", "https://two.example/@dan"},
    };
    struct Case {
        std::string html;
        std::string text;
        HtmlSpan span;
    };
    const Case cases[] = {
        // Mastodon: by the link's address.
        {R"(<span class="h-card"><a href="https://mastodon.social/@alice" class="u-url mention">@<span>alice</span></a></span> hi)",
         "@alice hi",
         {0, 6, Kind::Mention, "1", "alice"}},
        // Without a class, the address alone makes it a mention.
        {R"(<a href="https://remote.example/users/bob">@bob</a>)",
         "@bob",
         {0, 4, Kind::Mention, "2", "bob@remote.example"}},
        // Pixelfed links remote accounts through its own server: by the text's acct.
        {R"(<a class="u-url mention" href="https://pixelfed.social/bob@remote.example">@bob@remote.example</a>)",
         "@bob@remote.example",
         {0, 19, Kind::Mention, "2", "bob@remote.example"}},
        // By the user name, when only one entry has it.
        {R"(<a class="mention" href="https://pixelfed.social/ALICE">@ALICE</a>)",
         "@ALICE",
         {0, 6, Kind::Mention, "1", "alice"}},
        // No entry: no id, the acct from the text and the link's host.
        {R"(<a href="https://other.example/@carol" class="mention">@carol</a>)",
         "@carol",
         {0, 6, Kind::Mention, "", "carol@other.example"}},
        {R"(<a href="https://three.example/@dan" class="mention">@dan</a>)",
         "@dan",
         {0, 4, Kind::Mention, "", "dan@three.example"}},
        // Unquoted attributes.
        {R"(x <a href=https://mastodon.social/@alice class=u-url>@alice</a>)",
         "x @alice",
         {2, 8, Kind::Mention, "1", "alice"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const auto result = HtmlText::fromHtml(c.html, context);
        EXPECT_EQ(result.text, c.text);
        ASSERT_EQ(result.spans.size(), 1u);
        EXPECT_EQ(result.spans[0], c.span);
    }
}

// The match with tags ignores case beyond ASCII too, so "#CAFÉ" finds "café" and "#МОСКВА" finds
// "москва". The text keeps the author's spelling and the target takes the list's. Offsets count
// bytes: '#' plus six two-byte letters end at 13.
TEST(HtmlTextTest, HashtagLinksNameTheTagAsTagsSpellIt) {
    HtmlContext context;
    context.tags = {{"photo", "https://mastodon.social/tags/photo"}, {"café", ""}, {"москва", ""}};
    struct Case {
        std::string html;
        std::string text;
        HtmlSpan span;
    };
    const Case cases[] = {
        {R"(<a href="https://mastodon.social/tags/photo" class="mention hashtag" rel="tag">#<span>Photo</span></a>)",
         "#Photo",
         {0, 6, Kind::Tag, "photo", ""}},
        {R"(<a href="https://pixelfed.social/discover/tags/Caf%C3%A9?src=hash" class="u-url hashtag">#CAFÉ</a>)",
         "#CAFÉ",
         {0, 6, Kind::Tag, "café", ""}},
        {R"(<a class="hashtag" href="https://x.example/t">#МОСКВА</a>)", "#МОСКВА", {0, 13, Kind::Tag, "москва", ""}},
        // By its text alone, and not in tags[]: as written.
        {R"(<a href="https://x.example/t/sun">#Sun</a>)", "#Sun", {0, 4, Kind::Tag, "Sun", ""}},
        // A lone '#' names no tag.
        {R"(<a href="https://x.example/">#</a>)", "#", {0, 1, Kind::Link, "https://x.example/", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const auto result = HtmlText::fromHtml(c.html, context);
        EXPECT_EQ(result.text, c.text);
        ASSERT_EQ(result.spans.size(), 1u);
        EXPECT_EQ(result.spans[0], c.span);
    }
}

// A link without an http or https address loses its span but keeps its words. The scheme is
// compared without regard to case, and the address is kept as written apart from decoded entities.
// When href is given twice, the first one counts.
TEST(HtmlTextTest, OtherLinksKeepTheirAddressOnlyWhenItIsHttp) {
    const auto result = HtmlText::fromHtml(
        "<p>caf\u00e9 <a href=\"https://x.example/?a=1&amp;b=2\">\u00fcn\u00efcode</a> <a "
        "href=\"javascript:alert(1)\">js</a> "
        "<a href='HTTP://Y.example'>y</a> <a>none</a> <a href=\"https://first.example\" "
        "href=\"https://second.example\">z</a></p>");
    EXPECT_EQ(result.text, "caf\u00e9 \u00fcn\u00efcode js y none z");
    ASSERT_EQ(result.spans.size(), 3u);
    // The accented letters take two bytes each: "café " fills bytes 0 to 5, and the nine bytes of
    // the next word end at 15.
    EXPECT_EQ(result.spans[0], (HtmlSpan{6, 15, Kind::Link, "https://x.example/?a=1&b=2", ""}));
    EXPECT_EQ(result.spans[1], (HtmlSpan{19, 20, Kind::Link, "HTTP://Y.example", ""}));
    EXPECT_EQ(result.spans[2], (HtmlSpan{26, 27, Kind::Link, "https://first.example", ""}));
    // A space inside the anchor's edge is not part of its span; an anchor opened inside another
    // ends the first.
    const auto edges = HtmlText::fromHtml("a<a href=\"https://x.example\"> b <a href=\"https://y.example\">c</a>");
    EXPECT_EQ(edges.text, "a b c");
    ASSERT_EQ(edges.spans.size(), 2u);
    EXPECT_EQ(edges.spans[0], (HtmlSpan{2, 3, Kind::Link, "https://x.example", ""}));
    EXPECT_EQ(edges.spans[1], (HtmlSpan{4, 5, Kind::Link, "https://y.example", ""}));
}

// Only shortcodes found in the context get a span, and ":a:" gets none even though it is listed,
// because one letter is too short.
TEST(HtmlTextTest, CustomEmojiKeepTheirShortcodeAndGetASpan) {
    HtmlContext context;
    context.emojis = {{"blobcat", "https://cdn.example/blobcat.png"},
                      {"party", "https://cdn.example/party.png"},
                      {"a", "https://cdn.example/a.png"}};
    const auto result = HtmlText::fromHtml("<p>Hi :blobcat: and :blobcat::party: :unknown: :a: 12:30:45</p>", context);
    EXPECT_EQ(result.text, "Hi :blobcat: and :blobcat::party: :unknown: :a: 12:30:45");
    ASSERT_EQ(result.spans.size(), 3u);
    EXPECT_EQ(result.spans[0], (HtmlSpan{3, 12, Kind::Emoji, "https://cdn.example/blobcat.png", ""}));
    // The two shortcodes touch at byte 26. Each needs its own pair of colons, so the closing colon
    // of the first doesn't open the second.
    EXPECT_EQ(result.spans[1], (HtmlSpan{17, 26, Kind::Emoji, "https://cdn.example/blobcat.png", ""}));
    EXPECT_EQ(result.spans[2], (HtmlSpan{26, 33, Kind::Emoji, "https://cdn.example/party.png", ""}));

    // Inside a link, the link's span comes first.
    const auto linked = HtmlText::fromHtml("<a href=\"https://x.example\">:party: time</a>", context);
    ASSERT_EQ(linked.spans.size(), 2u);
    EXPECT_EQ(linked.spans[0].kind, Kind::Link);
    EXPECT_EQ(linked.spans[1], (HtmlSpan{0, 7, Kind::Emoji, "https://cdn.example/party.png", ""}));

    // Plain text (display names, spoilers) gets its shortcodes too.
    const auto plain = HtmlText::fromPlain("Ann :party:\x01\tB\xFF", context);
    // Plain text gets the same cleaning: the control character goes, the tab becomes a space and
    // the stray byte becomes U+FFFD.
    EXPECT_EQ(plain.text, "Ann :party: B\ufffd");
    ASSERT_EQ(plain.spans.size(), 1u);
    EXPECT_EQ(plain.spans[0], (HtmlSpan{4, 11, Kind::Emoji, "https://cdn.example/party.png", ""}));
}

TEST(HtmlTextTest, HostileMarkupEndsAsABrowserWouldWithoutLosingTheRest) {
    struct Case {
        std::string html, text;
    };
    // A '<' that can't begin a tag is text, while a tag the input cuts off is dropped with its
    // attributes. Each bad UTF-8 byte gets its own U+FFFD, so the encoded surrogate ED A0 80 gives
    // three. The string with control characters is built with a length because it contains a NUL,
    // at which a plain literal would end.
    const Case cases[] = {
        {"<p>hello <b>world", "hello world"},
        {"a <a href=\"x", "a"},  // the input ends inside a tag: the tag goes
        {"a <a href=x class=\"y", "a"},
        {"1 < 2, 3<4 and <3 <", "1 < 2, 3<4 and <3 <"},
        {"a</ >b</>c</", "abc</"},
        {"a<!-- never closed", "a"},
        {"a<script>never closed", "a"},
        {"a<scripted>b</scripted>c", "abc"},
        {"a<br/ class=x>b", "a\nb"},
        {"<a href=\"https://x.example\"\n\tclass = 'mention' >@z</a>", "@z"},
        {"a\xFF"
         "b\xC3(c\xED\xA0\x80"
         "d\xF0\x9F\x98",
         "a\ufffdb\ufffd(c\ufffd\ufffd\ufffdd\ufffd\ufffd\ufffd"},
        {std::string("a\x01"
                     "b\x7F"
                     "c\xC2\x85"
                     "d\0e",
                     11),
         "abcde"},
        {"<span class=ellipsis>cut", "cut\u2026"},
        {"<<<p>>>x", "<<\n\n>>x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const auto result = HtmlText::fromHtml(c.html);
        EXPECT_EQ(result.text, c.text);
        expectWellFormed(result);
    }
    // An anchor the input never closes still makes its span.
    const auto open = HtmlText::fromHtml("x <a href=\"https://x.example\">open link");
    // "x " takes two bytes and "open link" nine, so the end of the input closes the span at 11.
    ASSERT_EQ(open.spans.size(), 1u);
    EXPECT_EQ(open.spans[0], (HtmlSpan{2, 11, Kind::Link, "https://x.example", ""}));
}

// Guards against recursion and repeated scanning: at this depth, one call per open tag could
// exhaust the stack, and searching the rest of the input again for each tag would take far too
// long.
TEST(HtmlTextTest, DeepNestingAndHugeInputsReadInOnePass) {
    constexpr std::size_t DEPTH = 200000;
    struct Case {
        std::string html, text;
        std::size_t spans;
    };
    // Each new anchor ends the one before it, so of all the nested links only the last one has
    // text and makes a span. Every open ellipsis span adds its own ellipsis, which is why that row
    // nests just three.
    const Case cases[] = {
        {repeat("<span>", DEPTH) + "x" + repeat("</span>", DEPTH), "x", 0},
        {repeat("<div><blockquote>", DEPTH) + "x", "x", 0},
        {repeat("<span class=invisible>", DEPTH) + "x" + repeat("</span>", DEPTH) + "y", "y", 0},
        {repeat("<span class=ellipsis>", 3) + "x", "x\u2026\u2026\u2026", 0},
        {repeat("<a href=\"https://x.example\">", DEPTH) + "x", "x", 1},
        {repeat("</p>", DEPTH) + "x" + repeat("</span></a>", DEPTH), "x", 0},
        {repeat("&amp;", DEPTH), repeat("&", DEPTH), 0},
        {"&#" + repeat("1", DEPTH), "&#" + repeat("1", DEPTH), 0},
    };
    for (const auto& c : cases) {
        // The name is cut short so that a failure doesn't print megabytes of markup.
        SCOPED_TRACE(c.html.substr(0, 40));
        const auto result = HtmlText::fromHtml(c.html);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.spans.size(), c.spans);
    }
    // Four megabytes of posts.
    const auto big = HtmlText::fromHtml(repeat("<p>word &amp; <a href='https://e.example/'>link</a></p>", 75000));
    EXPECT_EQ(big.spans.size(), 75000u);
    // Each paragraph gives "word & link", 11 bytes, and the empty line after it adds 2. The last
    // paragraph has none, hence the - 2.
    EXPECT_EQ(big.text.size(), 75000u * 13 - 2);
    expectWellFormed(big);
}

// An entry is kept only if it has what a span needs: an id for a mention, a name for a tag, a
// shortcode and an image for an emoji. Others are skipped without spoiling their neighbours, and a
// numeric id becomes text.
TEST(HtmlContextTest, ReadsTheEntityListsDefensively) {
    const auto status = nlohmann::json::parse(R"({
        "mentions": [{"id": 42, "username": "ann", "acct": "ann@x.example", "url": "https://x.example/@ann"},
                     {"username": "no id"}, "junk", null],
        "tags": [{"name": "Sun", "url": "https://s.example/tags/sun"}, {"url": "no name"}],
        "emojis": [{"shortcode": "blob", "url": "https://e.example/a.gif", "static_url": "https://e.example/a.png"},
                   {"shortcode": "moving", "url": "https://e.example/m.gif"}, {"shortcode": "none"}]
    })");
    const auto context = HtmlContext::fromEntity(status);
    ASSERT_EQ(context.mentions.size(), 1u);
    EXPECT_EQ(context.mentions[0].id, "42");
    EXPECT_EQ(context.mentions[0].acct, "ann@x.example");
    ASSERT_EQ(context.tags.size(), 1u);
    EXPECT_EQ(context.tags[0].name, "Sun");
    ASSERT_EQ(context.emojis.size(), 2u);
    EXPECT_EQ(context.emojis[0].staticURL, "https://e.example/a.png");
    // Without a static_url the moving image is used; the entry with neither address was dropped.
    EXPECT_EQ(context.emojis[1].staticURL, "https://e.example/m.gif");

    // A list of the wrong type, or a status that is no object, reads as empty lists rather than as
    // an error.
    for (const auto* text : {R"({"mentions": "x", "tags": {}, "emojis": 3})", "[]", "null"}) {
        const auto empty = HtmlContext::fromEntity(nlohmann::json::parse(text));
        EXPECT_TRUE(empty.mentions.empty() && empty.tags.empty() && empty.emojis.empty()) << text;
    }
}

}  // namespace
}  // namespace halvane::mastodon
