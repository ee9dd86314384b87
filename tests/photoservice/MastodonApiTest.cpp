/*
 * Drives a running photo service over HTTP through its Mastodon routes and checks the answers a
 * client has to cope with: paging, ids, rebuilt feeds, rate limits, odd entities, search, faults
 * and restarts. The fixture starts the service with the test options and takes a token; a test
 * that needs other options calls start again, which replaces both. Tests change state on the
 * service object itself or through requests, then look at the result through the client. Lists are
 * read page by page with walk, which goes where the answer's next link points and builds no cursor
 * of its own.
 */
#include "photoservice/HttpUtil.h"
#include "support/TestPaths.h"
#include "tests/photoservice/MastodonTestSupport.h"

#include <set>
#include <thread>

namespace halvane::photoservice::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// GoogleTest builds a new fixture object for each test, so the service, client and token of one
// test are not shared with the next.
class MastodonApiTest : public ::testing::Test {
protected:
    void SetUp() override { start(mastodonOptions()); }
    // Stops before starting, so a test may call it again after SetUp. The token comes last because
    // it has to belong to the service that now runs; the member is overwritten, and later requests
    // pick up the new one.
    void start(const Options& options) {
        service.stop();
        service.start(options);
        token = service.issueToken();
    }

    // Every entry of a list, following rel="next" from `path`; each page's ids newest first.
    std::vector<json> walk(const std::string& path, int* pages = nullptr) {
        std::vector<json> items;
        auto answer = client.get(path, token);
        // The bound ends a walk whose next links never run out, so a paging loop shows up as a
        // list that is too long and not as a test that hangs.
        for (int page = 0; page < 200; ++page) {
            EXPECT_EQ(answer.status, 200) << answer.raw;
            for (const auto& item : answer.body) items.push_back(item);
            auto links = linksOf(answer);
            // Set before the break, so the last page is counted too. An empty list still counts as
            // one page.
            if (pages) *pages = page + 1;
            // The missing link ends the walk, not an empty page: a service that sent a next link
            // on its last full page would cost one page more, which the page counts in the tests
            // would catch.
            if (!links.contains("next")) break;
            answer = client.follow(links["next"], token);
        }
        return items;
    }

    // Declared before the client, which is built from it: members are set up in this order and
    // torn down in reverse.
    PhotoService service;
    MastodonClient client{service};
    std::string token;
};

TEST_F(MastodonApiTest, FollowingLinksWalkEveryFollowOnceWithOpaqueCursors) {
    // These routes take the id of the Mastodon side, so the demo user's own id has to be mapped
    // first.
    auto self = service.mastodonAccountId(service.demoUserId());
    auto first = client.get("/api/v1/accounts/" + self + "/following", token);
    EXPECT_EQ(first.body.size(), 40u) << "the default page";
    // The 500 is cut to 80, which is still more than the 60 follows, so the whole list fits one
    // answer.
    EXPECT_EQ(client.get("/api/v1/accounts/" + self + "/following?limit=500", token).body.size(), 60u) << "at most 80";

    int pages = 0;
    auto all = walk("/api/v1/accounts/" + self + "/following?limit=7", &pages);
    std::set<std::string> ids;
    for (const auto& account : all) ids.insert(account["id"]);
    EXPECT_EQ(all.size(), static_cast<std::size_t>(service.seedInfo().followedCount));
    // The set drops repeats, so equal sizes prove that no account came twice across page borders.
    EXPECT_EQ(ids.size(), all.size());
    // 60 follows in pages of 7 make eight full pages and a ninth with 4.
    EXPECT_EQ(pages, 9);
    // The cursor is a follow id: no account id, no position.
    auto next = linksOf(first)["next"];
    // The 7 is the length of "max_id=". Everything after it is taken, so the cursor is read as the
    // last parameter of the link.
    auto maxId = next.substr(next.find("max_id=") + 7);
    EXPECT_FALSE(ids.contains(maxId));
    // 40 would be the offset after the default page, which is what a cursor made from positions
    // would give here.
    EXPECT_NE(maxId, "40");
    auto prev = linksOf(first)["prev"];
    EXPECT_NE(prev.find("since_id="), std::string::npos);
}

TEST_F(MastodonApiTest, HomeFeedPagesByMaxIdSinceIdAndMinIdEachInItsOwnWay) {
    auto page = client.get("/api/v1/timelines/home", token);
    ASSERT_EQ(page.status, 200);
    ASSERT_EQ(page.body.size(), 20u);
    std::vector<std::string> ids;
    for (const auto& status : page.body) ids.push_back(status["id"]);
    // Compared with idLess and not as strings: ids differ in length, and in text order a shorter
    // id can land above a longer one, as "9" does above "10".
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_TRUE(idLess(ids[i], ids[i - 1])) << ids[i - 1] << " " << ids[i];

    auto older = client.follow(linksOf(page)["next"], token);
    ASSERT_FALSE(older.body.empty());
    // max_id leaves out the entry it names, so the second page starts strictly below the last id
    // of the first and repeats nothing.
    EXPECT_TRUE(idLess(older.body[0]["id"], ids.back()));
    // Five entries, ids[0] to ids[4], lie above ids[5]. That is less than a page, so all of them
    // come back.
    auto since = client.get("/api/v1/timelines/home?since_id=" + ids[5], token);
    ASSERT_EQ(since.body.size(), 5u) << "the newest above it";
    EXPECT_EQ(since.body[0]["id"], ids[0]);
    // Above ids[10] lie ten entries and the limit is 3. min_id takes the ones next to the cursor,
    // ids[9], ids[8] and ids[7], and lists them newest first, so ids[7] leads. since_id would
    // start from the top of the feed instead.
    auto min = client.get("/api/v1/timelines/home?limit=3&min_id=" + ids[10], token);
    ASSERT_EQ(min.body.size(), 3u) << "the entries just above it, newest first";
    EXPECT_EQ(min.body[0]["id"], ids[7]);
    EXPECT_EQ(min.body[2]["id"], ids[9]);
    EXPECT_EQ(client.get("/api/v1/timelines/home?limit=100", token).body.size(), 40u);
}

TEST_F(MastodonApiTest, HomeFeedIsCutAndItsIdsHaveSeveralLengths) {
    auto options = mastodonOptions();
    // With pages of 40 a cap of 90 gives 40, 40 and 10. The cap is not a multiple of the page
    // size, so the last page is a short one.
    options.mastodon.homeFeedCap = 90;
    start(options);
    int pages = 0;
    auto all = walk("/api/v1/timelines/home?limit=40", &pages);
    EXPECT_EQ(all.size(), 90u);
    EXPECT_EQ(pages, 3) << "no next link on the last page";
    // Ids of at least two lengths have to occur within these 90 entries, so a client that sorts
    // them as text gets the order wrong on ordinary feed data.
    std::set<std::size_t> lengths;
    for (const auto& status : all) lengths.insert(status["id"].get<std::string>().size());
    EXPECT_GE(lengths.size(), 2u);
}

TEST_F(MastodonApiTest, LatePostsAndBoostsArriveOnTopOfTheFeed) {
    auto followed = service.seedInfo().privateFollowedId;
    // The post arrives now but carries a date 72 hours back, which sets id order and date order
    // against each other.
    auto late = service.addLatePost(followed, 72h, "Back online #latergram");
    auto top = client.get("/api/v1/timelines/home?limit=2", token);
    ASSERT_EQ(top.body[0]["id"], late);
    // The dates are UTC text of fixed width, so comparing the strings compares the times. Both
    // sides are turned into strings first.
    EXPECT_LT(top.body[0]["created_at"].get<std::string>(), top.body[1]["created_at"].get<std::string>())
        << "the newest id with an older date";

    // Holds the id of a post, not of an account, in spite of the name.
    auto stranger = fixture(service, "private_post");
    auto boostedPost = fixture(service, "rich_text");
    // A boost is a status of its own: it has a new id and the booster as its account, while the
    // author's post sits in reblog. The media are found there too, and the outer list stays empty,
    // so a client that reads the outer one shows nothing.
    auto wrapper = service.boost(followed, boostedPost);
    auto feed = client.get("/api/v1/timelines/home?limit=1", token).body[0];
    EXPECT_EQ(feed["id"], wrapper);
    EXPECT_EQ(feed["account"]["id"], service.mastodonAccountId(followed));
    EXPECT_EQ(feed["reblog"]["id"], boostedPost);
    EXPECT_TRUE(feed["media_attachments"].empty());
    EXPECT_FALSE(feed["reblog"]["media_attachments"].empty());
    // There is no post with the id "1", and the service object reports that by throwing rather
    // than by adding an empty boost.
    EXPECT_THROW(service.boost(followed, "1"), std::invalid_argument);
    // Hidden posts get the same 404 as ids that do not exist, so the answer does not tell the two
    // apart.
    EXPECT_EQ(client.get("/api/v1/statuses/" + stranger, token).status, 404) << "a private post of someone not followed";
}

TEST_F(MastodonApiTest, AFollowRebuildsTheFeedWith206ThenChangesIt) {
    auto strangerPost = fixture(service, "boost");  // a boost of a post by an account the demo user does not follow
    // The boost's own account is the booster. The account to follow is the author inside reblog.
    auto target = client.get("/api/v1/statuses/" + strangerPost, token).body["reblog"]["account"];
    // A locked account would answer with a request and no follow, as the cases below show, and
    // nothing after this would hold.
    ASSERT_FALSE(target["locked"].get<bool>());
    auto relationship = client.post("/api/v1/accounts/" + target["id"].get<std::string>() + "/follow", token);
    ASSERT_EQ(relationship.status, 200) << relationship.raw;
    EXPECT_TRUE(relationship.body["following"].get<bool>());

    // Has to come right after the follow, while the rebuild still runs. The 206 carries a full
    // page of the old feed, so a client may show it but should ask again.
    auto during = client.get("/api/v1/timelines/home", token);
    EXPECT_EQ(during.status, 206);
    EXPECT_EQ(during.body.size(), 20u) << "the feed as it was";
    // Must outlast the rebuild that the follow began; otherwise the next request would still get
    // 206.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(client.get("/api/v1/timelines/home", token).status, 200);
    // An account that posted on the demo user's feed shows up now.
    bool found = false;
    // Checks the account's own posts. A boost made by the target also has the target as its
    // account, so entries with a reblog are left out.
    for (const auto& status : walk("/api/v1/timelines/home?limit=40"))
        found = found || (status["reblog"].is_null() && status["account"]["id"] == target["id"]);
    EXPECT_TRUE(found);

    // Starts a rebuild without a follow. The 300 ms leave room for the next request to fall inside
    // it.
    service.rebuildHomeFeed(300ms);
    EXPECT_EQ(client.get("/api/v1/timelines/home", token).status, 206);

    struct Case {
        const char* name;
        std::string account;
        bool following, requested;
        int status;
    };
    // A locked or remote account accepts the call with 200 but stays at requested until someone
    // agrees; an account that blocks the demo user answers 403 and leaves both flags false. The
    // third argument of fixture picks the account's id instead of the status id.
    const Case cases[] = {
        {"locked", fixture(service, "locked_not_followed", "account_id"), false, true, 200},
        {"remote", fixture(service, "remote_not_followed", "account_id"), false, true, 200},
        {"blocked", fixture(service, "blocker", "account_id"), false, false, 403},
    };
    for (const auto& c : cases) {
        auto answer = client.post("/api/v1/accounts/" + c.account + "/follow", token);
        EXPECT_EQ(answer.status, c.status) << c.name;
        // The relationships route takes a list of ids and answers with a list, even for one
        // account. Asking it after the post shows that the state was stored and not just echoed.
        auto state = client.get("/api/v1/accounts/relationships?id[]=" + c.account, token).body[0];
        EXPECT_EQ(state["following"], c.following) << c.name;
        EXPECT_EQ(state["requested"], c.requested) << c.name;
        EXPECT_EQ(state["blocked_by"], c.status == 403) << c.name;
    }
    // The loop left a pending request on the locked account, and unfollow is also the call that
    // takes such a request back.
    auto withdrawn = client.post("/api/v1/accounts/" + cases[0].account + "/unfollow", token);
    EXPECT_FALSE(withdrawn.body["requested"].get<bool>());
}

TEST_F(MastodonApiTest, RateLimitHeadersOnEveryAnswerAnd429UntilTheReset) {
    // Asked with a bad token, so even a refused request carries the header. It has to run before
    // the limit is lowered, as it reads the 3000 that was in force until then.
    EXPECT_EQ(header(client.get("/api/v1/timelines/home", "bad-token"), "X-RateLimit-Limit"), "3000");
    // Three requests in a window of one second. The four requests that follow have to fit into
    // that second, or the count would start over before the refusal.
    service.setMastodonRateLimit(3, 1);
    // The header already counts the request it answers: with a limit of 3 the first answer says 2
    // and the third says 0, which still succeeds. The fourth is refused.
    for (const char* remaining : {"2", "1", "0"}) {
        auto answer = client.get("/api/v1/accounts/verify_credentials", token);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(header(answer, "X-RateLimit-Remaining"), remaining);
    }
    auto refused = client.get("/api/v1/accounts/verify_credentials", token);
    EXPECT_EQ(refused.status, 429);
    EXPECT_TRUE(refused.body.contains("error"));
    auto reset = header(refused, "X-RateLimit-Reset");
    // The reset is a UTC date with milliseconds, not a number of seconds to wait, so a client has
    // to parse it as a time.
    EXPECT_TRUE(std::regex_match(reset, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)"))) << reset;
    // A little longer than the window. Afterwards the count starts from the full limit again, so
    // the first answer says 2 once more.
    std::this_thread::sleep_for(1100ms);
    auto again = client.get("/api/v1/accounts/verify_credentials", token);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(header(again, "X-RateLimit-Remaining"), "2");
}

TEST_F(MastodonApiTest, TrickyEntitiesHaveTheShapesServersSend) {
    // Fetches a named sample post and returns its body by value, so a caller has to copy or name
    // what it wants to keep.
    auto status = [&](const char* name) {
        auto answer = client.get("/api/v1/statuses/" + fixture(service, name), token);
        EXPECT_EQ(answer.status, 200) << name;
        return answer.body;
    };
    // Media types in the order of the post, so the comparisons below also check that order.
    auto types = [](const json& post) {
        std::vector<std::string> list;
        for (const auto& media : post["media_attachments"]) list.push_back(media["type"]);
        return list;
    };
    auto multi = status("multi_media");
    EXPECT_EQ(types(multi), (std::vector<std::string>{"image", "image", "video", "gifv"}));
    // A reference is fine here because multi is a named object that lives to the end of the test.
    const auto& image = multi["media_attachments"][0];
    EXPECT_EQ(image["blurhash"].get<std::string>().size(), 28u);
    EXPECT_TRUE(image["meta"]["original"]["width"].is_number());
    EXPECT_TRUE(std::regex_match(multi["created_at"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));

    auto spoiler = status("spoiler");
    EXPECT_TRUE(spoiler["sensitive"].get<bool>());
    EXPECT_FALSE(spoiler["spoiler_text"].get<std::string>().empty());
    // Sensitive media without a warning text: the flag and the text are separate, and a client
    // that looks at the text alone would show these uncovered.
    auto sensitive = status("sensitive");
    EXPECT_TRUE(sensitive["sensitive"].get<bool>());
    EXPECT_EQ(sensitive["spoiler_text"], "");
    // Copied, as the body it comes from is a temporary that is gone after this statement; a
    // reference would dangle.
    auto urlNull = status("url_null")["media_attachments"][0];
    EXPECT_TRUE(urlNull["url"].is_null());
    EXPECT_TRUE(urlNull["preview_url"].is_string());
    // The key is absent here, not null, so a reader has to handle both forms.
    EXPECT_FALSE(status("meta_missing")["media_attachments"][0].contains("meta"));
    auto audio = status("audio_only")["media_attachments"];
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0]["type"], "audio");
    // The preview of an audio file is the audio address itself, so a preview_url that is set does
    // not mean there is a picture behind it.
    EXPECT_EQ(audio[0]["preview_url"], audio[0]["url"]);
    auto mixed = status("audio_and_unknown");
    EXPECT_EQ(types(mixed), (std::vector<std::string>{"audio", "unknown", "image"}));
    EXPECT_TRUE(mixed["media_attachments"][1]["preview_url"].is_null());
    EXPECT_TRUE(status("text_only")["media_attachments"].empty());

    auto rich = status("rich_text");
    const auto content = rich["content"].get<std::string>();
    // The text is HTML: mentions and tags are links with inner spans, long addresses have their
    // scheme hidden and their end shortened, special characters are escaped, and the custom emoji
    // stays as a plain :halvane: that has to be matched with the emojis list.
    for (const char* part : {"class=\"u-url mention\">@<span>", "class=\"mention hashtag\" rel=\"tag\">#<span>SunSet</span>",
                             "<span class=\"invisible\">https://</span>", "<span class=\"ellipsis\">", "Fish &amp; chips &lt;3",
                             "&quot;friends&quot;", ":halvane:", "</p><p>"})
        EXPECT_NE(content.find(part), std::string::npos) << part << " in " << content;
    std::set<std::string> tags, emoji;
    for (const auto& tag : rich["tags"]) tags.insert(tag["name"]);
    for (const auto& item : rich["emojis"]) emoji.insert(item["shortcode"]);
    // The tag list has the name in lower case, though the text above spells it SunSet.
    EXPECT_TRUE(tags.contains("sunset"));
    EXPECT_TRUE(emoji.contains("halvane"));
    // An acct with an '@' names an account on another server; a local one is the bare user name.
    bool remoteMention = false;
    for (const auto& mention : rich["mentions"])
        remoteMention = remoteMention || mention["acct"].get<std::string>().find('@') != std::string::npos;
    EXPECT_TRUE(remoteMention);

    // Ids of several lengths for accounts too; none of them is the photo service's.
    auto remote = client.get("/api/v1/accounts/" + fixture(service, "remote_followed", "account_id"), token).body;
    EXPECT_NE(remote["acct"].get<std::string>().find('@'), std::string::npos);
    std::set<std::size_t> lengths;
    for (const auto& account : client.get("/api/v1/accounts/" + service.mastodonAccountId(service.demoUserId()) +
                                              "/following?limit=80", token).body)
        lengths.insert(account["id"].get<std::string>().size());
    EXPECT_GE(lengths.size(), 2u);
    EXPECT_EQ(client.get("/api/v1/accounts/" + service.demoUserId(), token).status, 404);
    // Twenty digits are more than a signed 64-bit number can hold (its maximum has nineteen), yet
    // the answer is the plain 404 of an unknown post.
    EXPECT_EQ(client.get("/api/v1/statuses/12345678901234567890", token).status, 404);
}

TEST_F(MastodonApiTest, ContextFavouritesAndAccountStatusesFilters) {
    auto thread = fixture(service, "thread");
    auto context = client.get("/api/v1/statuses/" + thread + "/context", token).body;
    ASSERT_FALSE(context["descendants"].empty());
    // Starts with the thread's own id. Each reply is added after its parent was looked up, so a
    // reply listed ahead of the one it answers fails the check.
    std::set<std::string> known{thread};
    for (const auto& reply : context["descendants"]) {
        EXPECT_TRUE(known.contains(reply["in_reply_to_id"].get<std::string>())) << "each answers one shown before it";
        known.insert(reply["id"].get<std::string>());
    }
    auto before = client.get("/api/v1/statuses/" + thread, token).body;
    // The count to expect whether or not the post was liked before: 7 likes without the demo
    // user's give 8, 8 with it stay 8. The second round of the loop expects the same number, so a
    // repeated like must not count twice.
    auto count = before["favourites_count"].get<int>() + (before["favourited"].get<bool>() ? 0 : 1);
    for (int i = 0; i < 2; ++i) {
        auto liked = client.post("/api/v1/statuses/" + thread + "/favourite", token).body;
        EXPECT_TRUE(liked["favourited"].get<bool>());
        EXPECT_EQ(liked["favourites_count"], count);
    }
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(client.post("/api/v1/statuses/" + thread + "/unfavourite", token).body["favourited"].get<bool>());

    auto author = before["account"]["id"].get<std::string>();
    auto all = walk("/api/v1/accounts/" + author + "/statuses?limit=40");
    // The three filters have to survive in the next links as well, since walk follows those from
    // the second page on.
    auto media = walk("/api/v1/accounts/" + author + "/statuses?only_media=true&exclude_replies=true&exclude_reblogs=true");
    // Strictly less, so the author needs at least one status that the filters drop; otherwise they
    // would prove nothing.
    EXPECT_LT(media.size(), all.size());
    for (const auto& status : media) {
        EXPECT_TRUE(status["in_reply_to_id"].is_null());
        EXPECT_TRUE(status["reblog"].is_null());
        EXPECT_FALSE(status["media_attachments"].empty());
    }
    EXPECT_TRUE(client.get("/api/v1/accounts/" + fixture(service, "locked_not_followed", "account_id") + "/statuses", token)
                    .body.empty());
}

TEST_F(MastodonApiTest, SearchLookupAndTags) {
    auto found = client.get("/api/v2/search?type=accounts&q=lena&limit=10&resolve=true", token).body["accounts"];
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0]["username"], "lena.hoffmann");
    auto remote = client.get("/api/v1/accounts/" + fixture(service, "remote_followed", "account_id"), token).body;
    // The %40 is the '@' in front of the name, and percentEncode takes care of the one inside it.
    // A full address names one account, so one hit is expected where a plain word may give
    // several.
    auto byAcct = client.get("/api/v2/search?type=accounts&q=%40" + percentEncode(remote["acct"].get<std::string>()), token).body["accounts"];
    ASSERT_EQ(byAcct.size(), 1u);
    EXPECT_EQ(byAcct[0]["id"], remote["id"]);
    EXPECT_EQ(client.get("/api/v1/accounts/lookup?acct=lena.hoffmann", token).body["username"], "lena.hoffmann");
    EXPECT_EQ(client.get("/api/v1/accounts/lookup?acct=no.such.person", token).status, 404);

    auto tag = client.get("/api/v1/tags/Sunset", token);
    ASSERT_EQ(tag.status, 200);
    EXPECT_EQ(tag.body["history"].size(), 7u);
    EXPECT_FALSE(tag.body.contains("media_count")) << "the API has no total";
    // An unknown tag is a 404 on this route, while its timeline below is just an empty list.
    EXPECT_EQ(client.get("/api/v1/tags/nosuchtagatall", token).status, 404);
    auto photos = client.get("/api/v1/timelines/tag/sunset?only_media=true&limit=5", token);
    EXPECT_EQ(photos.body.size(), 5u);
    EXPECT_TRUE(linksOf(photos).contains("next"));
    EXPECT_TRUE(client.get("/api/v1/timelines/tag/nosuchtagatall", token).body.empty());
}

TEST_F(MastodonApiTest, FaultsAndTheRequestLogWorkOnTheNewRoutes) {
    Fault unavailable;
    unavailable.pathPattern = "/api/v1/timelines/home";
    unavailable.kind = FaultKind::ErrorStatus;
    unavailable.status = 503;
    // One matching request uses this fault up.
    unavailable.times = 1;
    service.addFault(unavailable);
    auto refused = client.get("/api/v1/timelines/home", token);
    EXPECT_EQ(refused.status, 503);
    EXPECT_TRUE(refused.body["error"].is_string());

    Fault proxy;
    // The pattern is a regular expression and covers every accounts route, so the fault has to be
    // cleared before verify_credentials is needed again below.
    proxy.pathPattern = "/api/v1/accounts/.*";
    proxy.kind = FaultKind::HtmlBody;
    proxy.status = 502;
    service.addFault(proxy);
    auto html = client.get("/api/v1/accounts/verify_credentials", token);
    EXPECT_EQ(html.status, 502);
    // The body is a page and not JSON, so the content type has to be looked at before parsing.
    EXPECT_NE(header(html, "Content-Type").find("text/html"), std::string::npos);
    service.clearFaults();
    EXPECT_EQ(client.get("/api/v1/timelines/home", token).status, 200);

    auto log = service.requestLog();
    // Guards the index below: the size is unsigned, and subtracting 3 from a shorter log would
    // wrap around.
    ASSERT_GE(log.size(), 3u);
    // Counted from the end, the log holds the 503, the 502 and the 200 just received, so answers
    // made by a fault are logged like the others. It is read before any further request shifts the
    // positions.
    EXPECT_EQ(log[log.size() - 3].path, "/api/v1/timelines/home");
    EXPECT_EQ(log[log.size() - 3].status, 503);
    EXPECT_EQ(log.back().status, 200);

    // Media are served where the entities point.
    auto image = client.get("/api/v1/statuses/" + fixture(service, "multi_media"), token).body["media_attachments"][0];
    // Fetched without a token, since an image view sends none.
    auto picture = client.follow(image["preview_url"], "");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(header(picture, "Content-Type"), "image/jpeg");
    auto avatar = client.follow(image.is_null() ? "" : client.get("/api/v1/accounts/verify_credentials", token).body["avatar"], "");
    EXPECT_EQ(avatar.status, 200);
}

TEST_F(MastodonApiTest, IdsStayPutAcrossRestartsAndV1SharesTheData) {
    halvane::test::TempDir dir;
    auto options = mastodonOptions();
    // The directory is what carries the data from one start to the next; each start below uses the
    // same one.
    options.dataDir = (dir / "service").string();
    start(options);
    auto before = client.get("/api/v1/timelines/home?limit=30", token).body;
    auto post = fixture(service, "multi_media");
    ASSERT_TRUE(client.post("/api/v1/statuses/" + post + "/favourite", token).body["favourited"].get<bool>());

    // The same data through v1: the like is there, and a photo posted there is a status afterwards.
    auto v1 = options;
    v1.dialect = Dialect::V1;
    // Starting also replaces the token, so the v1 request below uses one issued by this run.
    // Unlike the Mastodon routes, v1 takes it in the address.
    start(v1);
    ServiceClient plain(service);
    auto feed = plain.get("/v1/users/self/feed?count=30&access_token=" + token).body["data"];
    bool liked = false;
    for (const auto& media : feed) liked = liked || media["user_has_liked"].get<bool>();
    EXPECT_TRUE(liked);
    // This is the photo service's own id. It has to be mapped before it can be compared with a
    // status id.
    auto photo = service.postMedia(service.demoUserId(), "From the other side #travel");

    start(options);
    // One more than the 30 read before, to make room for the new photo.
    auto after = client.get("/api/v1/timelines/home?limit=31", token).body;
    ASSERT_EQ(after.size(), 31u);
    EXPECT_EQ(after[0]["id"], service.mastodonStatusId(photo)) << "the photo arrived last";
    // The photo pushes everything down by one: before[0] has to be after[1], and before[29] has to
    // be after[30].
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i + 1]["id"], before[i]["id"]) << i;
    EXPECT_TRUE(client.get("/api/v1/statuses/" + post, token).body["favourited"].get<bool>());
}

}  // namespace
}  // namespace halvane::photoservice::test
