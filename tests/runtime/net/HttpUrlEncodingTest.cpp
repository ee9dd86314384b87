/*
 * Checks how query values, path segments and forms are percent-encoded, how escapes are decoded,
 * and how access tokens are masked in URLs for display. The first test runs a table through both
 * encoders and back through the decoder, so the two directions must agree. The locale test changes
 * process-wide state, the LOCPATH variable and the LC_CTYPE locale, and has to put both back
 * before it asserts on the results.
 */
#include "runtime/net/UrlEncoding.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>

using namespace halvane::runtime;
using halvane::test::TempDir;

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
    // An escape cut short stays as text, and a plus reads as a space unless the second argument
    // turns that off.
    EXPECT_EQ(decodePercent("a+b%2"), "a b%2");
    EXPECT_EQ(decodePercent("a+b", false), "a+b");
}

// In a single-byte locale (Latin-1), std::isalnum counts bytes of UTF-8 letters as letters; the
// encoding must not change with the locale (GTK sets the user's locale at start).
TEST(UrlEncoding, EncodingDoesNotDependOnTheLocale) {
    TempDir dir;
    const auto command = "localedef -i de_DE -f ISO-8859-1 '" + (dir.path() / "de_DE.ISO-8859-1").string() +
                         "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef and the locales package are needed (scripts/setup)";
    const char* before = std::getenv("LOCPATH");
    // Copied because setenv below may invalidate the pointer from getenv; after that, before only
    // tells whether the variable was set.
    const std::string previousPath = before ? before : "";
    const std::string previousLocale = std::setlocale(LC_CTYPE, nullptr);
    setenv("LOCPATH", dir.path().c_str(), 1);
    const bool switched = std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1") != nullptr;
    const bool latin1Letter = switched && std::isalnum(0xE9);
    // All results are gathered before the locale is restored and asserted on afterwards: a failing
    // ASSERT returns at once and would leave later tests in Latin-1.
    const std::string path = encodePathSegment("café"), query = encodeQueryValue("é é");
    const std::string form = encodeForm({{"text", "Ünïcode"}});
    std::setlocale(LC_CTYPE, previousLocale.c_str());
    if (before) setenv("LOCPATH", previousPath.c_str(), 1); else unsetenv("LOCPATH");

    ASSERT_TRUE(switched);
    ASSERT_TRUE(latin1Letter) << "the locale makes é a letter";
    EXPECT_EQ(path, "caf%C3%A9");
    EXPECT_EQ(query, "%C3%A9%20%C3%A9");
    EXPECT_EQ(form, "text=%C3%9Cn%C3%AFcode");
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
    // The URL already has a query, so the first added pair is joined with & and not with a second
    // question mark.
    EXPECT_EQ(QueryBuilder("https://h/p?cursor=2").add("k", "v").str(), "https://h/p?cursor=2&k=v");
}

TEST(UrlEncoding, RedactsTokensInQueriesAndFragments) {
    // The name counts only where a parameter starts, in any letter case, so the value of q in the
    // third case stays whole. The masked value ends at the next & or #.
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
