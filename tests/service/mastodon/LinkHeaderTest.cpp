/*
 * Checks the reading of paging links from Link header text and of paging bounds from the addresses
 * those links carry. Most checks are tables of literal input and expected result, run in a loop
 * whose trace prints the failing input. Parsing comes first, then relative targets and headers
 * split over several fields, then the query values of a single address. Nothing is shared between
 * the tests and no network is used, so they can run in any order.
 */
#include "service/mastodon/LinkHeader.h"

#include <gtest/gtest.h>

#include <map>

namespace halvane::mastodon {
namespace {

using Links = std::map<std::string, std::string, std::less<>>;

TEST(LinkHeaderTest, ParsesRelationsWhateverTheirSpelling) {
    struct Case {
        std::string_view value;
        Links links;
    };
    // When a relation comes up twice the first one stays: two links marked next yield only the
    // first address, and a second rel inside one link is ignored. The whole map is compared, so an
    // extra relation fails a row just as a missing one does.
    const Case cases[] = {
        {R"(<https://m.example/api/v1/timelines/home?max_id=109>; rel="next", <https://m.example/api/v1/timelines/home?min_id=120>; rel="prev")",
         {{"next", "https://m.example/api/v1/timelines/home?max_id=109"},
          {"prev", "https://m.example/api/v1/timelines/home?min_id=120"}}},
        {"<https://a.example/x>;rel=next,<https://a.example/y>;rel=prev",
         {{"next", "https://a.example/x"}, {"prev", "https://a.example/y"}}},
        {R"(<https://a.example/both>; rel="next  PREV")",
         {{"next", "https://a.example/both"}, {"prev", "https://a.example/both"}}},
        {"  <https://a.example/p?a=1,2&b=3> ;\t REL = \"next\" ; title=\"a, b; c\" ",
         {{"next", "https://a.example/p?a=1,2&b=3"}}},
        {R"(<https://a.example/1>; rel="next", <https://a.example/2>; rel="next")", {{"next", "https://a.example/1"}}},
        {R"(<https://a.example/1>; rel="next"; rel="prev")", {{"next", "https://a.example/1"}}},
        {R"(<https://a.example/esc>; title="say \"hi\", ok"; rel="next")", {{"next", "https://a.example/esc"}}},
        // Links that count for nothing, and garbage between links.
        {R"(garbage, <https://a.example/ok>; rel=next, junk "quoted, comma" ; rel=prev)",
         {{"next", "https://a.example/ok"}}},
        {R"(<https://a.example/no-rel>; title="x", <>; rel="next")", {}},
        {R"(<https://a.example/about>; rel="next"; anchor="#other")", {}},
        {R"(<https://a.example/unclosed; rel="next")", {}},
        {"<https://a.example/a b>; rel=next, <https://a.example/\x01>; rel=prev", {}},
        {R"(<https://a.example/x>; rel="next)", {{"next", "https://a.example/x"}}},
        {"", {}},
        {",,, ;;; <<>>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(LinkHeader::parse(c.value).links(), c.links);
    }
}

TEST(LinkHeaderTest, ResolvesAgainstTheBaseAndJoinsEveryField) {
    // The target starts with a slash, so it replaces the base's path and its query: /api/v1/x?y=1
    // leaves no trace in the result.
    const auto relative =
        LinkHeader::parse(R"(</api/v1/follows?max_id=5>; rel="next")", "https://p.example/api/v1/x?y=1");
    EXPECT_EQ(relative.url("NEXT"), "https://p.example/api/v1/follows?max_id=5");
    EXPECT_FALSE(relative.url("prev"));

    // The two fields differ in the case of their names, yet both are read, in order. Both offer a
    // next link, and the one from the earlier field wins.
    const runtime::HttpFields headers = {
        {"content-type", "application/json"},
        {"link", "<https://p.example/older>; rel=\"next\""},
        {"Link", "<https://p.example/newer>; rel=\"prev\", <https://p.example/other>; rel=\"next\""}};
    const auto joined = LinkHeader::fromHeaders(headers);
    EXPECT_EQ(joined.url("next"), "https://p.example/older");
    EXPECT_EQ(joined.url("prev"), "https://p.example/newer");
    EXPECT_TRUE(LinkHeader::fromHeaders({{"content-type", "text/html"}}).empty());
}

TEST(LinkHeaderTest, ReadsTheQueryValuesOfAnAddress) {
    struct Case {
        std::string_view url;
        PageBounds bounds;
    };
    // Names and values are decoded: max%5Fid is read as max_id, and a%2Bb+c becomes "a+b c". An
    // empty bound counts as absent, and text after # is not query.
    const Case cases[] = {
        {"https://a.example/x?max_id=109&limit=40", {"109", std::nullopt, std::nullopt}},
        {"https://a.example/x?limit=40&min_id=7&since_id=3", {std::nullopt, "7", "3"}},
        {"https://a.example/x?max_id=1&max_id=2",
         {"2", std::nullopt, std::nullopt}},  // the last counts, as servers read it
        {"https://a.example/x?max_id=&min_id", {std::nullopt, std::nullopt, std::nullopt}},
        {"https://a.example/x?max%5Fid=a%2Bb+c", {"a+b c", std::nullopt, std::nullopt}},
        {"https://a.example/x#max_id=1", {}},
        {"https://a.example/x?a=1#max_id=1", {}},
        {"https://a.example/max_id=1", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PageBounds::of(c.url), c.bounds);
    }
    EXPECT_EQ(queryValue("https://a.example/?cursor=abc&page=2", "page"), "2");
    // Unlike a page bound, a bare flag is present with an empty value; only a name that does not
    // occur gives no value.
    EXPECT_EQ(queryValue("https://a.example/?flag", "flag"), "");
    EXPECT_FALSE(queryValue("https://a.example/?flag", "other"));
}

}  // namespace
}  // namespace halvane::mastodon
