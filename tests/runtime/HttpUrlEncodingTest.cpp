/*
 * Checks the URL encoding helpers against fixed strings: each text in the table is encoded by both
 * encoders and decoded back, then forms, query strings and redacted addresses are compared whole.
 */
#include "runtime/UrlEncoding.h"

#include <gtest/gtest.h>

using namespace halvane::runtime;

namespace {

TEST(UrlEncoding, EncodesReservedSpacesAndUtf8) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    const Case cases[] = {
        {"plain-text_1.2~", "plain-text_1.2~"},
        {"a&b", "a%26b"},
        {"two words", "two%20words"},
        {"a+b=c?d#e/f", "a%2Bb%3Dc%3Fd%23e%2Ff"},
        {"café", "caf%C3%A9"},
        {"😀", "%F0%9F%98%80"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeQueryValue(c.text), c.encoded) << c.text;
        EXPECT_EQ(encodePathSegment(c.text), c.encoded) << c.text;
        EXPECT_EQ(decodePercent(c.encoded), c.text) << c.encoded;
    }
    // An escape cut short, such as %2 at the end, is kept as text. A plus sign decodes to a space
    // unless the second argument is false.
    EXPECT_EQ(decodePercent("a+b%2"), "a b%2");
    EXPECT_EQ(decodePercent("a+b", false), "a+b");
}

TEST(UrlEncoding, FormAndQueryKeepKeyOrder) {
    EXPECT_EQ(encodeForm({{"access_token", "x"}, {"text", "hi & bye"}, {"a", ""}}),
              "access_token=x&text=hi%20%26%20bye&a=");
    std::string url = QueryBuilder("https://api.test/v1/users/search")
                          .add("q", "jo & ann")
                          .add("count", "10")
                          .add("access_token", "tok")
                          .str();
    EXPECT_EQ(url, "https://api.test/v1/users/search?q=jo%20%26%20ann&count=10&access_token=tok");
    // An address that already has a query is continued with & instead of a second question mark.
    EXPECT_EQ(QueryBuilder("https://h/p?cursor=2").add("k", "v").str(), "https://h/p?cursor=2&k=v");
}

// The parameter name must match as a whole key, in either case: q=access_token=1 stays as it is
// because its key is q. Only the value is replaced, up to the next & or #.
TEST(UrlEncoding, RedactsTokensInQueriesAndFragments) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://h/v1/users/self/?access_token=abc.def&count=2", "https://h/v1/users/self/?access_token=[redacted]&count=2"},
        {"http://app/cb#access_token=123.xyz", "http://app/cb#access_token=[redacted]"},
        {"https://h/p?q=access_token=1", "https://h/p?q=access_token=1"},
        {"https://h/p?ACCESS_TOKEN=s#frag", "https://h/p?ACCESS_TOKEN=[redacted]#frag"},
        {"https://h/p", "https://h/p"},
    };
    for (const auto& [url, redacted] : cases) EXPECT_EQ(redactUrl(url), redacted) << url;
}

}  // namespace
