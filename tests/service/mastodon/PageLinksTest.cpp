/*
 * Checks how the address of a paging link tells whether it leads to older or newer entries, how
 * the older page is picked from a Link header, and when a walk through pages has to stop. Single
 * addresses go straight to PageLinks::direction, while whole headers pass through
 * LinkHeader::parse into PageLinks::older. The guard test is one sequence on one PageRepeatGuard,
 * so its later answers depend on the addresses and ids recorded by earlier calls.
 */
#include "service/mastodon/PageLinks.h"

#include "service/mastodon/PageRepeatGuard.h"

#include <gtest/gtest.h>

namespace halvane::mastodon {
namespace {

using Direction = PageLinks::Direction;

// Laravel cursors: base64url of {"followers.id":123,"_pointsToNextItems":true} and of the same with false.
constexpr std::string_view TOWARDS_OLDER = "eyJmb2xsb3dlcnMuaWQiOjEyMywiX3BvaW50c1RvTmV4dEl0ZW1zIjp0cnVlfQ";
constexpr std::string_view TOWARDS_NEWER = "eyJmb2xsb3dlcnMuaWQiOjEyMywiX3BvaW50c1RvTmV4dEl0ZW1zIjpmYWxzZX0";

std::string at(std::string_view query) { return "https://p.example/api/v1/accounts/1/following?" + std::string(query); }

TEST(PageLinksTest, TellsTheWayALinkLeadsFromItsAddress) {
    // The page a link was found on matters for numbered pages: page=1 seen from page=2 is newer,
    // while page=2 seen from an address without a number is older. max_id together with min_id
    // points both ways and gives Unknown.
    struct Case {
        std::string link, page;
        Direction way;
    };
    const Case cases[] = {
        {at("limit=80&cursor=" + std::string(TOWARDS_OLDER)), at("limit=80"), Direction::Older},
        {at("limit=80&cursor=" + std::string(TOWARDS_NEWER)), at("limit=80"), Direction::Newer},
        {at("cursor=" + std::string(TOWARDS_OLDER) + "%3D%3D"), at(""), Direction::Older},  // padded again
        {at("max_id=100"), at(""), Direction::Older},
        {at("min_id=100"), at("max_id=90"), Direction::Newer},
        {at("since_id=100"), at(""), Direction::Newer},
        {at("max_id=100&min_id=50"), at(""), Direction::Unknown},
        {at("page=3"), at("page=2"), Direction::Older},
        {at("page=2"), at(""), Direction::Older},
        {at("page=1"), at("page=2"), Direction::Newer},
        {at("page=x"), at(""), Direction::Unknown},
        {at("cursor=not-base64!"), at(""), Direction::Unknown},
        {at("cursor=e30"), at(""), Direction::Unknown},  // {}
        {at("opaque=abc"), at(""), Direction::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(PageLinks::direction(c.link, c.page), c.way);
    }
}

TEST(PageLinksTest, FindsTheOlderPageWhateverItsLabel) {
    const std::string older = at("cursor=" + std::string(TOWARDS_OLDER));
    const std::string newer = at("cursor=" + std::string(TOWARDS_NEWER));
    struct Case {
        std::string_view what;
        std::string page, header;
        std::optional<std::string> older;
    };
    // The direction read from the address outweighs the label, so a prev whose cursor leads to
    // older entries is taken. When the address cannot be read the label decides, and then only a
    // next is followed. If both links are older, max_id=40 wins over max_id=50. A link to another
    // host or port is dropped.
    const Case cases[] = {
        {"Mastodon", at("limit=80"), "<" + at("max_id=5") + ">; rel=\"next\", <" + at("min_id=9") + ">; rel=\"prev\"",
         at("max_id=5")},
        {"Mastodon's last page", at("max_id=5"), "<" + at("min_id=3") + ">; rel=\"prev\"", std::nullopt},
        {"Pixelfed's first page", at("limit=80"), "<" + older + ">; rel=\"prev\"", older},
        {"Pixelfed's later pages", older, "<" + newer + ">; rel=\"next\", <" + older + ">; rel=\"prev\"", older},
        {"Pixelfed's last page", older, "<" + newer + ">; rel=\"next\"", std::nullopt},
        {"a next that cannot be read", at(""), "<" + at("token=zz") + ">; rel=\"next\"", at("token=zz")},
        {"a prev that cannot be read", at(""), "<" + at("token=zz") + ">; rel=\"prev\"", std::nullopt},
        {"both older: the older max_id", at(""),
         "<" + at("max_id=50") + ">; rel=\"next\", <" + at("max_id=40") + ">; rel=\"prev\"", at("max_id=40")},
        {"another server", at(""), "<https://evil.example/?max_id=5>; rel=\"next\"", std::nullopt},
        {"another port", at(""), "<https://p.example:8443/?max_id=5>; rel=\"next\"", std::nullopt},
        {"no links", at(""), "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PageLinks::older(c.page, LinkHeader::parse(c.header)), c.older);
    }
}

TEST(PageRepeatGuardTest, StopsAtAPageMetBeforeByAddressOrByEntries) {
    PageRepeatGuard guard;
    // A false answer also records the page, which is why asked() knows the address on the next
    // line. asked() itself records nothing: max_id=1 is still new when repeats() gets it below.
    EXPECT_FALSE(guard.repeats(at(""), {"3", "2", "1"}));
    EXPECT_TRUE(guard.asked(at("")));
    EXPECT_FALSE(guard.asked(at("max_id=1")));
    EXPECT_FALSE(guard.repeats(at("max_id=1"), {"0"}));
    // The same entries under a new address, as older Pixelfed versions answer for ever.
    EXPECT_TRUE(guard.repeats(at("cursor=x"), {"3", "2", "1"}));
    // The same address again.
    EXPECT_TRUE(guard.repeats(at("max_id=1"), {"9"}));
    // Empty pages repeat nothing by their entries; ids are told apart whatever they hold.
    EXPECT_FALSE(guard.repeats(at("a"), {}));
    EXPECT_FALSE(guard.repeats(at("b"), {}));
    // Joined without a separator, 32 and 1 would read the same as 3 and 21, or as the 3, 2, 1 of
    // the first page.
    EXPECT_FALSE(guard.repeats(at("c"), {"32", "1"}));
    EXPECT_FALSE(guard.repeats(at("d"), {"3", "21"}));
    guard.reset();
    // reset() drops both records: the address is unknown again, and the first page's ids no longer
    // count as a repeat.
    EXPECT_FALSE(guard.asked(at("")));
    EXPECT_FALSE(guard.repeats(at(""), {"3", "2", "1"}));
}

}  // namespace
}  // namespace halvane::mastodon
