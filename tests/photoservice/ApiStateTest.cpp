/*
 * Changes the service's state through likes, comments, follows and new posts, and reads it back to
 * see the effect. Each fixture test keeps its data in its own temporary directory, so restart()
 * can stop the service and start it again on what was stored. The client is rebuilt at every
 * start, while the token is kept. The last test works without the fixture and compares several
 * services started from the same or different settings.
 */
#include "support/TestPaths.h"
#include "tests/photoservice/ServiceTestSupport.h"

namespace halvane::photoservice::test {
namespace {

using nlohmann::json;

class ApiStateTest : public ::testing::Test {
protected:
    // Shared by the set-up and restart(), so both use the same data directory. The client is built
    // once the service is running.
    void start() {
        auto options = smallServiceOptions();
        options.dataDir = (dir / "service").string();
        service.start(options);
        client = std::make_unique<ServiceClient>(service);
        // Issued on the first start alone. Requests after a restart therefore also depend on the
        // service still knowing the old token.
        if (token.empty()) token = service.issueToken();
    }
    void SetUp() override { start(); }
    void restart() {
        // The client is dropped before the service it is bound to stops; start() makes a new one.
        client.reset();
        service.stop();
        start();
    }

    // Asks the service anew on every call, so two calls around a change see the state before and
    // after it.
    json media(const std::string& id) { return client->get("/v1/media/" + id + "/?access_token=" + token).body["data"]; }
    json relationship(const std::string& id) {
        return client->get("/v1/users/" + id + "/relationship?access_token=" + token).body["data"];
    }
    // The feed is newest first, so this is the newest visible post. It needs a feed that is not
    // empty.
    std::string firstFeedId() {
        return client->get("/v1/users/self/feed?access_token=" + token).body["data"][0]["id"];
    }

    // Declared first and so destroyed last: the directory is still there while the service shuts
    // down, and the client goes before the service.
    halvane::test::TempDir dir;
    PhotoService service;
    std::unique_ptr<ServiceClient> client;
    std::string token;
};

TEST_F(ApiStateTest, LikeAndUnlikeChangeTheCountAndSurviveARestart) {
    // Find a post the demo user does not like yet.
    std::string id;
    // The search for an unliked post matters: on one already liked, the like would change nothing
    // and the expected before + 1 would be wrong.
    auto feed = client->get("/v1/users/self/feed?count=33&access_token=" + token);
    for (const auto& item : feed.body["data"])
        if (!item["user_has_liked"].get<bool>()) {
            id = item["id"];
            break;
        }
    ASSERT_FALSE(id.empty());
    int before = media(id)["likes"]["count"];

    auto liked = client->post("/v1/media/" + id + "/likes", {{"access_token", token}});
    ASSERT_EQ(liked.status, 200);
    // Compares the whole body, so data has to be present as null and no further key may appear.
    EXPECT_EQ(liked.body, json({{"meta", {{"code", 200}}}, {"data", nullptr}}));
    EXPECT_TRUE(media(id)["user_has_liked"].get<bool>());
    // A second like changes nothing.
    client->post("/v1/media/" + id + "/likes", {{"access_token", token}});
    EXPECT_EQ(media(id)["likes"]["count"], before + 1);

    restart();
    EXPECT_TRUE(media(id)["user_has_liked"].get<bool>());
    EXPECT_EQ(media(id)["likes"]["count"], before + 1);

    auto unliked = client->del("/v1/media/" + id + "/likes?access_token=" + token);
    EXPECT_EQ(unliked.status, 200);
    // The check for the key comes first because operator[] adds a missing key as null, and
    // is_null() alone would then pass.
    EXPECT_TRUE(unliked.body.contains("data") && unliked.body["data"].is_null());
    EXPECT_FALSE(media(id)["user_has_liked"].get<bool>());
    EXPECT_EQ(media(id)["likes"]["count"], before);
}

TEST_F(ApiStateTest, CommentsAreStoredAndTheServiceRulesAreEnforced) {
    auto id = firstFeedId();
    int before = media(id)["comments"]["count"];
    // Mixes an umlaut, an emoji, a mention, a line break and a tag, which must all come back
    // unchanged.
    std::string text = "Schön! 😍 @" + service.seedInfo().dottedName + "\nsecond line #sunset";
    auto posted = client->post("/v1/media/" + id + "/comments", {{"access_token", token}, {"text", text}});
    ASSERT_EQ(posted.status, 200) << posted.raw;
    auto after = media(id);
    EXPECT_EQ(after["comments"]["count"], before + 1);
    // New comments go to the end of the list. The reference points into after, so it must not
    // outlive it.
    const auto& last = after["comments"]["data"].back();
    EXPECT_EQ(last["text"], text);
    EXPECT_EQ(last["from"]["id"], service.demoUserId());
    EXPECT_TRUE(last["id"].is_string());

    // Covers empty and blank texts, one character over the limit of 300, five tags, two links, and
    // capitals only.
    const std::string refused[] = {"", "   ", std::string(301, 'a'), "#a #b #c #d #e",
                                   "http://a.example https://b.example", "ALL CAPS!"};
    for (const auto& bad : refused) {
        auto answer = client->post("/v1/media/" + id + "/comments", {{"access_token", token}, {"text", bad}});
        EXPECT_EQ(answer.status, 400) << bad;
        EXPECT_EQ(answer.body["meta"]["error_type"], "APIInvalidParametersError") << bad;
    }
    // The count has moved by the one good comment, so none of the refused texts was stored.
    EXPECT_EQ(media(id)["comments"]["count"], before + 1);
    // 300 characters of any script are fine.
    auto longest = client->post("/v1/media/" + id + "/comments",
                                {{"access_token", token}, {"text", [] { std::string s; for (int i = 0; i < 300; ++i) s += "é"; return s; }()}});
    // Each of these letters takes two bytes in UTF-8, so 600 bytes pass and the limit is on
    // characters.
    EXPECT_EQ(longest.status, 200);
}

TEST_F(ApiStateTest, FollowingAPrivateAccountIsARequestUntilAccepted) {
    const auto info = service.seedInfo();
    const auto& target = info.privateNotFollowedId;
    auto follow = client->post("/v1/users/" + target + "/relationship", {{"access_token", token}, {"action", "follow"}});
    ASSERT_EQ(follow.status, 200);
    EXPECT_EQ(follow.body["data"]["outgoing_status"], "requested");
    // A pending request gives no access yet: the details stay refused until the account accepts.
    EXPECT_EQ(client->get("/v1/users/" + target + "/?access_token=" + token).body["meta"]["error_type"],
              "APINotAllowedError");

    // The one who asked comes first, the account that accepts second.
    EXPECT_TRUE(service.acceptFollowRequest(info.demoUserId, target));
    EXPECT_EQ(relationship(target)["outgoing_status"], "follows");
    EXPECT_EQ(client->get("/v1/users/" + target + "/?access_token=" + token).status, 200);

    // Unfollow withdraws a pending request as well as a follow.
    auto unfollow = client->post("/v1/users/" + info.pendingRequestId + "/relationship",
                                 {{"access_token", token}, {"action", "unfollow"}});
    EXPECT_EQ(unfollow.body["data"]["outgoing_status"], "none");

    restart();
    // Both changes have to be stored: the accepted follow stays, and the withdrawn request does
    // not return from the seed data.
    EXPECT_EQ(relationship(target)["outgoing_status"], "follows");
    EXPECT_EQ(relationship(info.pendingRequestId)["outgoing_status"], "none");
}

TEST_F(ApiStateTest, FollowAndUnfollowAPublicAccountChangeTheFollowListAndFeed) {
    // Search results include accounts the demo user does not follow.
    std::string target;
    auto found = client->get("/v1/users/search?q=a&count=100&access_token=" + token);
    for (const auto& user : found.body["data"]) {
        // A private account would answer with a request and not a follow, so the target has to be
        // public. The user's own account is skipped because following oneself is refused, as the
        // end of this test shows.
        if (relationship(user["id"])["outgoing_status"] == "none" && !relationship(user["id"])["target_user_is_private"] &&
            user["id"] != service.demoUserId()) {
            target = user["id"];
            break;
        }
    }
    ASSERT_FALSE(target.empty());
    auto follows = [&] { return client->get("/v1/users/self/?access_token=" + token).body["data"]["counts"]["follows"].get<int>(); };
    int before = follows();
    // Posted before the follow, so the checks below show that following also brings in posts that
    // already existed, and unfollowing takes them out.
    auto post = service.postMedia(target, "fresh #now");
    EXPECT_NE(firstFeedId(), post);

    auto followed = client->post("/v1/users/" + target + "/relationship", {{"access_token", token}, {"action", "follow"}});
    EXPECT_EQ(followed.body["data"]["outgoing_status"], "follows");
    EXPECT_EQ(follows(), before + 1);
    EXPECT_EQ(firstFeedId(), post) << "the newest post of a newly followed account leads the feed";
    auto page = client->get("/v1/users/self/follows?access_token=" + token).body["data"];
    EXPECT_EQ(page[0]["id"], target) << "the newest follow comes first";

    client->post("/v1/users/" + target + "/relationship", {{"access_token", token}, {"action", "unfollow"}});
    EXPECT_EQ(follows(), before);
    EXPECT_NE(firstFeedId(), post);

    // Neither an unknown action nor following oneself is accepted.
    auto bad = client->post("/v1/users/" + target + "/relationship", {{"access_token", token}, {"action", "befriend"}});
    EXPECT_EQ(bad.status, 400);
    auto self = client->post("/v1/users/self/relationship", {{"access_token", token}, {"action", "follow"}});
    EXPECT_EQ(self.status, 400);
}

TEST_F(ApiStateTest, PostedMediaGetsANewestIdAndFollowsTheClock) {
    auto before = firstFeedId();
    auto id = service.postMedia("", "hello #fresh");
    // Compares the ids as texts; a later post has the greater id because their first parts are
    // equally long.
    EXPECT_GT(id, before);
    EXPECT_EQ(firstFeedId(), id);
    EXPECT_EQ(media(id)["caption"]["text"], "hello #fresh");
    EXPECT_EQ(media(id)["tags"], json::array({"fresh"}));

    // A clock moved back still gives 19-digit ids; they sort before the newer ones.
    service.setClockOffset(std::chrono::hours(-24 * 365));
    auto older = service.postMedia("");
    EXPECT_EQ(older.find('_'), 19u);
    EXPECT_LT(older, id);
    // The time stored in the post and nowSeconds() have to come from the same moved clock.
    EXPECT_EQ(std::stoll(media(older)["created_time"].get<std::string>()), service.nowSeconds());
}

// Starts three services: one fills a directory, one gets the same seed without that directory, and
// one reopens it with another seed. The directory is declared first and so outlasts them all.
TEST(PhotoServiceSeedTest, TheSameSeedGivesTheSameAccountsAndAWarmStartKeepsThem) {
    halvane::test::TempDir dir;
    auto options = smallServiceOptions();
    options.dataDir = (dir / "a").string();
    PhotoService first;
    first.start(options);
    auto info = first.seedInfo();
    // Stopped here so that the third service can take over the same directory later.
    first.stop();

    PhotoService second;
    // Leaves the directory out, so the equal ids below come from the seed and not from shared
    // files.
    auto other = smallServiceOptions();
    second.start(other);
    EXPECT_EQ(second.seedInfo().demoUserId, info.demoUserId);
    EXPECT_EQ(second.seedInfo().privateFollowedId, info.privateFollowedId);
    EXPECT_EQ(second.seedInfo().postCount, info.postCount);
    second.stop();

    PhotoService warm;
    options.seed = 99;  // a warm data dir keeps its data whatever the seed
    // options still names the directory filled by the first service.
    warm.start(options);
    EXPECT_EQ(warm.seedInfo().demoUserId, info.demoUserId);
}

}  // namespace
}  // namespace halvane::photoservice::test
