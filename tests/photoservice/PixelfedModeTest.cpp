/*
 * Drives the photo service over HTTP in its Pixelfed dialect and pins the answers that differ from
 * what a Mastodon client expects. The fixture starts a service for each test and has it issue a
 * token directly; the token test also walks through the OAuth exchange. Requests go through the
 * shared client, which asks for JSON and hands back status, parsed body, raw text and headers,
 * while a plain client stands in for a browser.
 */
#include "photoservice/HttpUtil.h"
#include "tests/photoservice/MastodonTestSupport.h"

#include <set>
#include <thread>

namespace halvane::photoservice::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class PixelfedModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto options = mastodonOptions(Dialect::Pixelfed);
        // With approval automatic, /oauth/authorize answers at once with a redirect that carries
        // the code, which the token test reads without submitting a form.
        options.autoApprove = true;
        service.start(options);
        token = service.issueToken();
    }

    PhotoService service;
    // Holds a reference to the service, so it is declared after it; it connects on first use,
    // which is why it can exist before SetUp starts the service.
    MastodonClient client{service};
    std::string token;
};

TEST_F(PixelfedModeTest, FollowingPagesOfTenWithAMislabelledFirstLinkAndALastPageThatRepeats) {
    auto path = "/api/v1/accounts/" + service.mastodonAccountId(service.demoUserId()) + "/following?limit=80";
    auto page = client.get(path, token);
    ASSERT_EQ(page.body.size(), 10u) << "the limit is not honoured";
    auto links = linksOf(page);
    EXPECT_FALSE(links.contains("next"));
    ASSERT_TRUE(links.contains("prev")) << "the way on is labelled prev";

    // A client that follows the first page's only link, then "next", and stops on a page it has seen.
    std::set<std::string> ids, seenPages;
    for (const auto& account : page.body) ids.insert(account["id"]);
    std::string url = links["prev"];
    int pages = 1;
    bool repeated = false;
    // The bound keeps a server that never repeats a page from looping for ever. Pages two to six
    // raise the count from 1 to 6; the next answer repeats a key and leaves before it is counted.
    while (pages < 100) {
        auto answer = client.follow(url, token);
        ASSERT_EQ(answer.status, 200);
        std::string key;
        for (const auto& account : answer.body) key += account["id"].get<std::string>() + ",";
        if (!seenPages.insert(key).second) {
            repeated = true;
            break;
        }
        ++pages;
        for (const auto& account : answer.body) ids.insert(account["id"]);
        auto next = linksOf(answer);
        // Even the last page offers a next link, so a missing link cannot serve as the sign to
        // stop; the repeated page does.
        ASSERT_TRUE(next.contains("next"));
        ASSERT_TRUE(next.contains("prev"));
        url = next["next"];
    }
    EXPECT_TRUE(repeated);
    EXPECT_EQ(pages, 6);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(service.seedInfo().followedCount));
}

TEST_F(PixelfedModeTest, PixelfedQuirks) {
    auto locked = fixture(service, "locked_not_followed", "account_id");
    auto followed = fixture(service, "locked_followed", "account_id");
    // The answer is an object keyed by position, "0" and "1" in the order the ids were asked,
    // where Mastodon gives an array.
    auto relationships = client.get("/api/v1/accounts/relationships?id[]=" + locked + "&id[]=" + followed, token).body;
    ASSERT_TRUE(relationships.is_object());
    EXPECT_EQ(relationships["0"]["id"], locked);
    EXPECT_TRUE(relationships["1"]["following"].get<bool>());

    auto refused = client.get("/api/v1/accounts/" + locked + "/statuses", token);
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(refused.raw.empty());

    // This client sends the token but does not ask for JSON, so it is redirected to the login
    // page. httplib does not follow redirects unless told to, which leaves the 302 visible.
    httplib::Client browser(service.baseUrl());
    auto html = browser.Get("/api/v1/accounts/verify_credentials", httplib::Headers{{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(html);
    EXPECT_EQ(html->status, 302);
    EXPECT_EQ(pathOf(html->get_header_value("Location"), service), "/login");
    EXPECT_EQ(browser.Get("/login")->status, 200);

    EXPECT_EQ(client.post("/oauth/revoke", "", "token=" + token).status, 404);
    EXPECT_EQ(client.get("/api/v1/accounts/lookup?acct=lena.hoffmann", token).status, 404);
    auto tagPage = client.get("/api/v1/timelines/tag/sunset?limit=3", token);
    EXPECT_EQ(tagPage.body.size(), 3u);
    EXPECT_EQ(header(tagPage, "Link"), "");
    auto unknownTag = client.get("/api/v1/tags/nosuchtagatall", token);
    EXPECT_EQ(unknownTag.status, 200);
    EXPECT_EQ(unknownTag.body, json::array());

    auto boosts = [&](const std::string& query) {
        int count = 0;
        for (const auto& status : client.get("/api/v1/timelines/home?limit=40" + query, token).body)
            count += !status["reblog"].is_null();
        return count;
    };
    EXPECT_EQ(boosts(""), 0);
    EXPECT_GT(boosts("&include_reblogs=true"), 0);
}

TEST_F(PixelfedModeTest, TokensExpireAndRefreshAndAColdFeedAnswers206Empty) {
    auto app = client.post("/api/v1/apps", "", "client_name=H&redirect_uris=halvane%3A%2F%2Fcb");
    auto id = app.body["client_id"].get<std::string>(), secret = app.body["client_secret"].get<std::string>();
    httplib::Client browser(service.baseUrl());
    auto redirect = browser.Get("/oauth/authorize?response_type=code&client_id=" + id + "&redirect_uri=halvane%3A%2F%2Fcb")
                        ->get_header_value("Location");
    auto pairs = parseQuery(redirect.substr(redirect.find('?') + 1));
    auto granted = client.post("/oauth/token", "", "grant_type=authorization_code&client_id=" + id + "&client_secret=" +
                                                      secret + "&redirect_uri=halvane%3A%2F%2Fcb&code=" + *findValue(pairs, "code"));
    ASSERT_EQ(granted.status, 200) << granted.raw;
    EXPECT_GT(granted.body["expires_in"].get<int>(), 0);
    auto access = granted.body["access_token"].get<std::string>();
    EXPECT_EQ(client.get("/api/v1/accounts/verify_credentials", access).status, 200);

    // Moves the service's clock a minute past the token's lifetime, so expiry is tested without
    // waiting; a lifetime of 3600 would give an offset of 3660 seconds.
    service.setClockOffset(std::chrono::seconds(granted.body["expires_in"].get<int>() + 60));
    EXPECT_EQ(client.get("/api/v1/accounts/verify_credentials", access).status, 401);
    auto refreshed = client.post("/oauth/token", "", "grant_type=refresh_token&client_id=" + id + "&client_secret=" + secret +
                                                       "&refresh_token=" + granted.body["refresh_token"].get<std::string>());
    ASSERT_EQ(refreshed.status, 200);
    EXPECT_EQ(client.get("/api/v1/accounts/verify_credentials", refreshed.body["access_token"].get<std::string>()).status, 200);

    // The first request must arrive within the 300 ms rebuild to see the 206; the 350 ms sleep
    // then leaves 50 ms to spare.
    service.rebuildHomeFeed(300ms);
    auto cold = client.get("/api/v1/timelines/home", token);
    EXPECT_EQ(cold.status, 206);
    EXPECT_EQ(cold.body, json::array());
    std::this_thread::sleep_for(350ms);
    EXPECT_EQ(client.get("/api/v1/timelines/home", token).body.size(), 20u);
}

}  // namespace
}  // namespace halvane::photoservice::test
