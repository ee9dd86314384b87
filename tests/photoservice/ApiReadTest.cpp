/*
 * Reads from a local photo service and checks what its lists, posts, users, tags and searches
 * contain. Lists are gathered page by page, by the next address or by the next id, and then
 * compared with counts or with the same data fetched another way. Accounts with a known role, such
 * as a private one that is followed, come from seedInfo(). The suite set-up must run first,
 * because the paths need its token and each test's client is built on its service.
 */
#include "photoservice/HttpUtil.h"
#include "tests/photoservice/ServiceTestSupport.h"

#include <set>

namespace halvane::photoservice::test {
namespace {

using nlohmann::json;

// One service for the whole suite: these tests only read.
class ApiReadTest : public ::testing::Test {
protected:
    // Runs once before the first test object exists. That order matters: the client member
    // dereferences service_ while the test object is being built. The token can be issued only
    // after the start.
    static void SetUpTestSuite() {
        service_ = new PhotoService();
        service_->start(smallServiceOptions());
        token_ = service_->issueToken();
    }
    // By now the last test object and its client are gone, so nothing still uses the service.
    static void TearDownTestSuite() {
        delete service_;
        service_ = nullptr;
    }

    // Picks the joining sign by what the path has already: "/a" gets "?access_token=",
    // "/a?count=5" gets "&access_token=".
    static std::string withToken(const std::string& path) {
        return path + (path.find('?') == std::string::npos ? "?" : "&") + "access_token=" + token_;
    }

    // Follows every next address (or max_id) to the end; returns all items in order.
    std::vector<json> pageThrough(const std::string& firstPath, bool byNextUrl, int* pages = nullptr) {
        std::vector<json> items;
        std::string path = withToken(firstPath);
        // The cap ends the loop if the service keeps naming a next page, so a paging error shows
        // as a failed test and not as a hang.
        for (int page = 0; page < 1000; ++page) {
            auto answer = client.get(path);
            EXPECT_EQ(answer.status, 200) << path << " " << answer.raw;
            // EXPECT_EQ does not stop the test, so this break keeps the loop from reading items
            // out of an error answer. The caller then gets a shorter list.
            if (answer.status != 200) break;
            for (auto& item : answer.body["data"]) items.push_back(item);
            // Set after a good answer, so a failed page is not counted.
            if (pages) *pages = page + 1;
            const auto& pagination = answer.body["pagination"];
            EXPECT_TRUE(pagination.is_object());
            // The missing next_url ends both ways of paging, so next_max_id has to be there
            // whenever next_url is.
            if (!pagination.contains("next_url")) {
                EXPECT_EQ(pagination, json::object()) << "the last page has an empty pagination";
                break;
            }
            // The next address is followed as it comes, with no token added here. The other way
            // starts again from firstPath each time, so its own query, such as count, is kept and
            // just one max_id is ever present.
            path = byNextUrl ? pathOf(pagination["next_url"], *service_)
                             : withToken(firstPath + (firstPath.find('?') == std::string::npos ? "?" : "&") +
                                         "max_id=" + pagination["next_max_id"].get<std::string>());
        }
        return items;
    }

    static PhotoService* service_;
    static std::string token_;
    ServiceClient client{*service_};
};

PhotoService* ApiReadTest::service_ = nullptr;
std::string ApiReadTest::token_;

TEST_F(ApiReadTest, FollowListPagesThroughNextUrlWithoutGapsOrDuplicates) {
    auto self = client.get(withToken("/v1/users/self/"));
    ASSERT_EQ(self.status, 200);
    int follows = self.body["data"]["counts"]["follows"];
    ASSERT_GT(follows, 50) << "the fixture needs more than one page";

    int pages = 0;
    auto users = pageThrough("/v1/users/" + service_->demoUserId() + "/follows", true, &pages);
    // Rounds up at 50 users a page: 51 follows give (51 + 49) / 50 = 2 pages, and 100 give 149 /
    // 50 = 2 as well.
    EXPECT_EQ(pages, (follows + 49) / 50);
    std::set<std::string> ids;
    for (const auto& user : users) {
        EXPECT_TRUE(user["id"].is_string());
        ids.insert(user["id"]);
    }
    EXPECT_EQ(static_cast<int>(users.size()), follows);
    // A set drops repeats, so equal sizes mean that no user came twice; with the count matched
    // above, none is missing either.
    EXPECT_EQ(ids.size(), users.size());
    // Accepted follows only: the pending request is not in the list.
    EXPECT_FALSE(ids.count(service_->seedInfo().pendingRequestId));
    EXPECT_TRUE(ids.count(service_->seedInfo().privateFollowedId));
}

TEST_F(ApiReadTest, FeedPagesCoverEveryPostOfFollowedAccountsAndSelfNewestFirst) {
    int pages = 0;
    // No count is given, so the default page size applies, which the page check at the end depends
    // on.
    auto feed = pageThrough("/v1/users/self/feed", false, &pages);
    // The expected set: every post of every followed account and of the demo user.
    std::set<std::string> expected;
    auto followed = pageThrough("/v1/users/self/follows", true);
    // The feed holds the user's own posts too, but the follow list does not name the user, so the
    // account is added by hand.
    followed.push_back(client.get(withToken("/v1/users/self/")).body["data"]);
    for (const auto& user : followed)
        for (const auto& media : pageThrough("/v1/users/" + user["id"].get<std::string>() + "/media/recent/?count=33", true))
            expected.insert(media["id"]);

    std::set<std::string> seen;
    std::string previous;
    for (const auto& media : feed) {
        std::string id = media["id"];
        // The part before the underscore always has 19 digits. With equal lengths, text order
        // agrees with number order; otherwise "9_1" would sort after "10_1".
        EXPECT_EQ(id.find('_'), 19u) << id;
        if (!previous.empty()) {
            EXPECT_LT(id, previous) << "ids sort as texts in time order";
        }
        previous = id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), feed.size()) << "no duplicates";
    EXPECT_EQ(seen, expected) << "no gaps";
    // Rounds up at 20 posts a page: 41 posts give 60 / 20 = 3.
    EXPECT_EQ(pages, static_cast<int>((feed.size() + 19) / 20));
}

TEST_F(ApiReadTest, MaxIdReturnsOnlyStrictlyOlderItems) {
    auto path = "/v1/users/" + service_->demoUserId() + "/media/recent/";
    auto all = pageThrough(path + "?count=33", true);
    // Index 3 is read below, so at least four posts are needed.
    ASSERT_GE(all.size(), 4u);
    auto pivot = all[2]["id"].get<std::string>();
    // The list is newest first, so a pivot at index 2 shuts out items 0, 1 and 2 and leaves size -
    // 3, starting at index 3. The request has no count, so this equality holds while the remaining
    // posts fit on one default page.
    auto page = client.get(withToken(path + "?max_id=" + pivot));
    ASSERT_EQ(page.status, 200);
    ASSERT_EQ(page.body["data"].size(), all.size() - 3);
    EXPECT_EQ(page.body["data"][0]["id"], all[3]["id"]);
    // The oldest id gives an empty last page.
    auto last = client.get(withToken(path + "?max_id=" + all.back()["id"].get<std::string>()));
    EXPECT_EQ(last.body["data"], json::array());
    EXPECT_EQ(last.body["pagination"], json::object());
    // Created times follow the ids.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_GE(std::stoll(all[i - 1]["created_time"].get<std::string>()),
                  std::stoll(all[i]["created_time"].get<std::string>()));
}

TEST_F(ApiReadTest, CountIsClampedAndBadValuesFallBackToTheDefault) {
    struct Case {
        const char* count;
        std::size_t expected;
    };
    // Numbers above 33 are cut to 33, even one too large for 64 bits. Zero, negative numbers and
    // texts that are not whole numbers give 20; "1e3" shows that a leading digit is not enough.
    // The feed needs at least 33 posts for these sizes to appear.
    const Case cases[] = {{"5", 5}, {"33", 33}, {"34", 33}, {"99999999999999999999", 33}, {"0", 20},
                          {"-3", 20}, {"abc", 20}, {"", 20}, {"%00", 20}, {"1e3", 20}};
    for (const auto& c : cases) {
        auto answer = client.get(withToken(std::string("/v1/users/self/feed?count=") + c.count));
        ASSERT_EQ(answer.status, 200) << c.count;
        EXPECT_EQ(answer.body["data"].size(), c.expected) << c.count;
    }
}

TEST_F(ApiReadTest, MediaObjectHasTheFieldsTheClientMaps) {
    auto feed = pageThrough("/v1/users/self/feed?count=33", false);
    // These flags prove that each branch below was reached. Without them a feed of nothing but
    // images would pass with the video fields unchecked.
    bool sawVideo = false, sawNullCaption = false, sawCaption = false;
    for (const auto& media : feed) {
        ASSERT_TRUE(media["id"].is_string());
        EXPECT_TRUE(media["created_time"].is_string());
        EXPECT_TRUE(media["user"]["id"].is_string());
        EXPECT_TRUE(media["likes"]["count"].is_number_integer());
        EXPECT_TRUE(media["comments"]["data"].is_array());
        EXPECT_TRUE(media["user_has_liked"].is_boolean());
        EXPECT_TRUE(media["tags"].is_array());
        EXPECT_TRUE(media["users_in_photo"].is_array());
        EXPECT_TRUE(media.contains("location") && media.contains("filter") && media.contains("link"));
        // Only the first entry spells out std::pair; the other two take their type from it.
        for (auto [name, size] : {std::pair{"thumbnail", 150}, {"low_resolution", 306}, {"standard_resolution", 612}}) {
            EXPECT_EQ(media["images"][name]["width"], size);
            EXPECT_EQ(media["images"][name]["height"], size);
        }
        if (media["type"] == "video") {
            sawVideo = true;
            for (const char* name : {"low_bandwidth", "low_resolution", "standard_resolution"})
                EXPECT_TRUE(media["videos"][name]["url"].is_string()) << name;
        } else {
            EXPECT_EQ(media["type"], "image");
            // An image must lack the key, not carry an empty or null one.
            EXPECT_FALSE(media.contains("videos"));
        }
        if (media["caption"].is_null()) {
            sawNullCaption = true;
        } else {
            sawCaption = true;
            for (const char* key : {"created_time", "text", "id"}) EXPECT_TRUE(media["caption"][key].is_string()) << key;
            EXPECT_EQ(media["caption"]["from"]["id"], media["user"]["id"]);
        }
    }
    EXPECT_TRUE(sawVideo && sawNullCaption && sawCaption);
    // Media details carry the same post.
    auto details = client.get(withToken("/v1/media/" + feed[0]["id"].get<std::string>() + "/"));
    ASSERT_EQ(details.status, 200);
    EXPECT_EQ(details.body["data"]["id"], feed[0]["id"]);
    // A single object comes without the pagination key, while even the last page of a list has an
    // empty one.
    EXPECT_FALSE(details.body.contains("pagination"));
}

TEST_F(ApiReadTest, UserDetailsRelationshipAndPrivateAccounts) {
    const auto info = service_->seedInfo();
    // This account is private too, and is readable because the demo user follows it.
    auto followed = client.get(withToken("/v1/users/" + info.privateFollowedId + "/"));
    ASSERT_EQ(followed.status, 200);
    for (const char* key : {"media", "follows", "followed_by"})
        EXPECT_TRUE(followed.body["data"]["counts"][key].is_number_integer()) << key;
    for (const char* key : {"id", "username", "full_name", "profile_picture", "bio", "website"})
        EXPECT_TRUE(followed.body["data"][key].is_string()) << key;

    // Does not check the status: a refused request has no data, so it shows up as a mismatch in
    // the comparison.
    auto relation = [&](const std::string& id) {
        return client.get(withToken("/v1/users/" + id + "/relationship")).body["data"];
    };
    EXPECT_EQ(relation(info.privateFollowedId)["outgoing_status"], "follows");
    EXPECT_EQ(relation(info.pendingRequestId)["outgoing_status"], "requested");
    EXPECT_EQ(relation(info.privateNotFollowedId)["outgoing_status"], "none");
    EXPECT_EQ(relation(info.privateNotFollowedId)["target_user_is_private"], true);
    for (const auto& id : {info.privateFollowedId, info.privateNotFollowedId}) {
        // What the other account thinks of the demo user is not fixed by its role, so each of the
        // three known values is accepted.
        std::string incoming = relation(id)["incoming_status"];
        EXPECT_TRUE(incoming == "followed_by" || incoming == "requested_by" || incoming == "none") << incoming;
    }

    // An account without posts gets an empty array and an empty pagination, not null and not an
    // error.
    for (const auto& id : info.noPostsIds) {
        auto media = client.get(withToken("/v1/users/" + id + "/media/recent/"));
        EXPECT_EQ(media.body["data"], json::array());
        EXPECT_EQ(media.body["pagination"], json::object());
    }
}

TEST_F(ApiReadTest, SearchRanksExactAndPrefixMatchesFirstAndHonoursCount) {
    const auto info = service_->seedInfo();
    // With count=1 just the top result comes back, so the exact user name has to rank first and
    // not merely be found.
    auto exact = client.get(withToken("/v1/users/search?q=" + info.dottedName + "&count=1"));
    ASSERT_EQ(exact.status, 200);
    ASSERT_EQ(exact.body["data"].size(), 1u);
    EXPECT_EQ(exact.body["data"][0]["username"], info.dottedName);

    // Full names match too, accents and all; the query is one value even with a space and "&".
    auto accented = client.get(withToken("/v1/users/search?q=" + percentEncode(info.accentedFullName) + "&count=5"));
    ASSERT_FALSE(accented.body["data"].empty());
    EXPECT_EQ(accented.body["data"][0]["username"], info.underscoreName);
    auto ampersand = client.get(withToken("/v1/users/search?q=" + percentEncode("a & b") + "&count=5"));
    EXPECT_EQ(ampersand.status, 200);
    EXPECT_EQ(ampersand.body["data"], json::array());

    // At least three accounts match a single letter, so the size shows the limit at work.
    auto many = client.get(withToken("/v1/users/search?q=a&count=3"));
    EXPECT_EQ(many.body["data"].size(), 3u);
}

TEST_F(ApiReadTest, TagDetailsAndTagMedia) {
    const auto tag = service_->seedInfo().popularTag;
    auto details = client.get(withToken("/v1/tags/" + tag + "/"));
    ASSERT_EQ(details.status, 200);
    EXPECT_EQ(details.body["data"]["name"], tag);
    int count = details.body["data"]["media_count"];
    EXPECT_GT(count, 20);
    auto media = pageThrough("/v1/tags/" + tag + "/media/recent/", true);
    ASSERT_FALSE(media.empty());
    // Each post must name the tag itself, which catches a list that was filtered by something
    // else.
    for (const auto& item : media) {
        auto tags = item["tags"].get<std::vector<std::string>>();
        EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end());
    }
    // Tagged posts of private accounts the user does not follow are left out, so the list may be shorter.
    EXPECT_LE(static_cast<int>(media.size()), count);
    // A well-formed tag without posts is answered with a count of zero and is not treated as an
    // error.
    auto unknown = client.get(withToken("/v1/tags/nosuchtagatall/"));
    EXPECT_EQ(unknown.body["data"]["media_count"], 0);
}

}  // namespace
}  // namespace halvane::photoservice::test
