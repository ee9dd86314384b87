// What a Mastodon-compatible server sends as text: a post's HTML (read into plain text and spans),
// and the same bytes as a Link header, a server box's address and a sign-in redirect.
#include "FuzzInput.h"

#include "service/v1/InstagramSettings.h"
#include "service/mastodon/HtmlText.h"
#include "service/mastodon/LinkHeader.h"
#include "service/mastodon/OAuthState.h"
#include "service/mastodon/PageLinks.h"
#include "service/mastodon/ServerAddress.h"
#include "service/mastodon/Utf8.h"

namespace {

using namespace halvane::mastodon;

// Built once, on the first call, and shared by every later input, so no run pays for it again and
// each input is read against the same mentions, tags and emojis.
const HtmlContext& context() {
    static const HtmlContext value = [] {
        HtmlContext c;
        c.mentions = {{"1", "alice", "alice", "https://m.example/@alice"},
                      {"2", "bob", "bob@r.example", "https://r.example/users/bob"}};
        c.tags = {{"photo", "https://m.example/tags/photo"}, {"café", ""}};
        c.emojis = {{"blob", "https://m.example/blob.png"}, {"a_b", "https://m.example/ab.png"}};
        return c;
    }();
    return value;
}

// Stops the run at the first broken rule. Callers pass it results read from HTML and from plain
// text alike, so both readers are held to the same rules.
void checkText(const HtmlText& result) {
    using halvane::fuzz::require;
    require(utf8::valid(result.text) == result.text, "the text is valid UTF-8");
    for (const char c : result.text) {
        // Where char is signed, a byte such as 0xC3 would be -61 and fail the test against 0x20,
        // so every non-ASCII character would look like a control character.
        const auto byte = static_cast<unsigned char>(c);
        require((byte >= 0x20 && byte != 0x7F) || c == '\n', "the text holds no control characters");
    }
    std::size_t previous = 0;
    for (const auto& span : result.spans) {
        // An empty span fails as well. This test must come before the substr below, whose length
        // would wrap round if end were less than begin.
        require(span.begin < span.end && span.end <= result.text.size(), "a span lies inside the text");
        require(span.begin >= previous, "spans come in order");
        // Cutting inside a character leaves stray bytes: é is C3 A9, so a span that starts at the
        // A9 is not valid by itself.
        require(utf8::valid(result.text.substr(span.begin, span.end - span.begin)) ==
                    result.text.substr(span.begin, span.end - span.begin),
                "a span starts and ends between characters");
        // Only the starts are compared, so spans may overlap or share a start: starts of 0, 5, 5
        // pass and 5, 3 fail.
        previous = span.begin;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using halvane::fuzz::require;
    const auto input = halvane::fuzz::text(data, size);

    const auto html = HtmlText::fromHtml(input, context());
    checkText(html);
    // Its text read again as plain text is itself: nothing left to clean.
    require(HtmlText::fromPlain(html.text).text == html.text, "the text is plain");
    checkText(HtmlText::fromPlain(input, context()));

    const std::string page = "https://m.example/api/v1/accounts/1/following?limit=80";
    for (const auto& header : {LinkHeader::parse(input), LinkHeader::parse(input, page)}) {
        for (const auto& [rel, url] : header.links()) {
            require(!rel.empty() && !url.empty(), "a link has a relation and a target");
            (void)PageBounds::of(url);
            (void)PageLinks::direction(url, page);
        }
        if (const auto older = PageLinks::older(page, header)) {
            const auto origin = halvane::URLOrigin::parse(*older);
            // Two empty optionals compare equal, so the origin must be shown to exist before it is
            // compared.
            require(origin && origin == halvane::URLOrigin::parse(page), "paging stays on the page's server");
        }
    }

    const auto address = ServerAddress::normalize(input);
    // Holds in both directions: a URL on an unusable address fails just as a usable address
    // without one does.
    require(address.usable() == !address.url.empty(), "an address is usable exactly when it has a URL");
    if (address.usable())
        require(address.url.starts_with("https://") || address.url.starts_with("http://"), "an address is http(s)");

    const OAuthState state("fuzz-state");
    const auto redirect = state.readRedirect(input, "halvane://oauth/callback");
    if (redirect.outcome == AuthorizationRedirect::Outcome::Code)
        require(!redirect.code.empty() && input.find("fuzz-state") != std::string_view::npos,
                "a code came with the state");
    return 0;
}
