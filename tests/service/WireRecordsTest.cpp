// The v1 adapter's readings of what the service says into the typed records and failures.
#include "service/IdOrder.h"
#include "service/v1/InstagramURLLoader.h"
#include "service/v1/WireRecords.h"

#include "runtime/net/HttpEvents.h"
#include "runtime/web/WebViewEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace halvane {
namespace {

using Json = nlohmann::json;
using Kind = ServiceError::Kind;

// The kind comes from the event's type first, then from its HTTP status or from the service's own
// error code. An IOErrorEvent with status 0 had no HTTP answer and counts as Network. An API_ERROR
// with a code that has no kind of its own falls to Server, and the code is still kept.
TEST(WireRecordsTest, FailuresAreSortedIntoTheAppsKinds) {
    struct Case {
        const char* name;
        // Held by the base type because errorFrom takes any event and has to tell the concrete
        // types apart itself.
        std::shared_ptr<runtime::Event> failure;
        Kind kind;
        // Stays 0 for failures the service reports in its answer, since those events are built
        // without an HTTP status.
        int status;
        std::string code;
    };
    using Answer = InstagramAnswerErrorEvent;
    const std::vector<Case> cases{
        {"no connection", std::make_shared<runtime::IOErrorEvent>("Couldn't connect. URL: http://h/?access_token=t", 0),
         Kind::Network, 0, ""},
        {"a server error", std::make_shared<runtime::IOErrorEvent>("HTTP 500", 500), Kind::Server, 500, ""},
        {"not found", std::make_shared<runtime::IOErrorEvent>("HTTP 404", 404), Kind::NotFound, 404, ""},
        {"too many requests", std::make_shared<runtime::IOErrorEvent>("HTTP 429", 429), Kind::RateLimited, 429, ""},
        {"a refused token", std::make_shared<Answer>(Answer::API_ERROR, "bad token", "OAuthAccessTokenException"),
         Kind::TokenRejected, 0, "OAuthAccessTokenException"},
        {"a private account", std::make_shared<Answer>(Answer::API_ERROR, "private", "APINotAllowedError"),
         Kind::NotAllowed, 0, "APINotAllowedError"},
        {"an unknown id", std::make_shared<Answer>(Answer::API_ERROR, "gone", "APINotFoundError"), Kind::NotFound, 0,
         "APINotFoundError"},
        {"another error of the service", std::make_shared<Answer>(Answer::API_ERROR, "odd", "APISomethingError"),
         Kind::Server, 0, "APISomethingError"},
        {"not a service answer", std::make_shared<Answer>(Answer::BAD_ANSWER, "not JSON"), Kind::BadAnswer, 0, ""},
        {"a next page off the host", std::make_shared<Answer>(Answer::REFUSED, "off host"), Kind::BadAnswer, 0, ""},
        {"the web view's page failed", std::make_shared<runtime::ErrorEvent>("no page"), Kind::Network, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ServiceError error = v1::errorFrom(*c.failure);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.status, c.status);
        EXPECT_EQ(error.code, c.code);
        // The report names the failure, never the address (it carries the token).
        EXPECT_EQ(error.report.rfind(std::string(c.failure->type()), 0), 0u) << error.report;
        // The first case has a token in its message, so this check fails there if the event's text
        // is copied into the report.
        EXPECT_EQ(error.report.find("access_token"), std::string::npos) << error.report;
    }
}

// An empty optional means the answer did not say, while FollowState::None means it said there is
// no relation. A value of the wrong type, such as 7 or null, counts as not said. Both directions
// share one enum, so "followed_by" on the incoming side reads as Follows.
TEST(WireRecordsTest, ARelationshipKeepsADirectionTheAnswerLeftOutUnknown) {
    struct Case {
        const char* text;
        std::optional<FollowState> outgoing;
        std::optional<FollowState> incoming;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"outgoing_status":"follows","incoming_status":"followed_by"})", FollowState::Follows,
              FollowState::Follows},
             {R"({"outgoing_status":"requested","incoming_status":"requested_by"})", FollowState::Requested,
              FollowState::Requested},
             {R"({"outgoing_status":"none","incoming_status":"none"})", FollowState::None, FollowState::None},
             {R"({"outgoing_status":"requested"})", FollowState::Requested, std::nullopt},
             {R"({"incoming_status":"followed_by"})", std::nullopt, FollowState::Follows},
             {R"({"outgoing_status":7,"incoming_status":null})", std::nullopt, std::nullopt},
             {"null", std::nullopt, std::nullopt},
         }) {
        SCOPED_TRACE(c.text);
        const Relationship relationship = v1::relationshipFrom(Json::parse(c.text));
        EXPECT_EQ(relationship.outgoing, c.outgoing);
        EXPECT_EQ(relationship.incoming, c.incoming);
    }
}

TEST(WireRecordsTest, PagesContinueWhereThePaginationSaysAndABrokenPageIsNone) {
    const Json feed = Json::parse(
        R"({"meta":{"code":200},"data":[{"id":"2_1"},7,{"id":"1_1"}],"pagination":{"next_max_id":"1_1"}})");
    const auto posts = v1::postsPageFrom(feed);
    ASSERT_TRUE(posts);
    // An entry that is no object keeps its place as an empty record.
    ASSERT_EQ(posts->items.size(), 3u);
    EXPECT_EQ(posts->items[0].id, "2_1");
    EXPECT_EQ(posts->items[1].id, "");
    // The last post's id, given as next_max_id, is what the next request continues from.
    ASSERT_TRUE(posts->older);
    EXPECT_EQ(posts->older->opaque, "1_1");

    const Json follows = Json::parse(
        R"({"data":[{"id":"5","username":"e"}],"pagination":{"next_url":"https://h/v1/users/1/follows?access_token=secret&cursor=5"}})");
    const auto accounts = v1::followsPageFrom(follows);
    ASSERT_TRUE(accounts && accounts->older);
    // The cursor keeps the next page's address whole, token included, while identity must name the
    // same page without the token.
    EXPECT_EQ(accounts->older->opaque, "https://h/v1/users/1/follows?access_token=secret&cursor=5");
    EXPECT_EQ(accounts->older->identity.find("secret"), std::string::npos) << accounts->older->identity;

    // No page at all is different from an empty page: if data is missing or is not a list, the
    // result is empty, so a broken answer can't pass for the end of the list.
    for (const char* text : {R"({"data":{}})", R"({"meta":{"code":200}})", "[]", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(v1::postsPageFrom(Json::parse(text)));
        EXPECT_FALSE(v1::followsPageFrom(Json::parse(text)));
    }
    // An empty list is still a valid page, and an empty next_max_id means nothing older follows.
    const auto last = v1::postsPageFrom(Json::parse(R"({"data":[],"pagination":{"next_max_id":""}})"));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->older);
}

// Both orders are strict, so equal ids are not newer than each other. Neither is plain text order,
// which would put "99" after "110". They part on "1_99" and "2_1": by leading digits 1 is below 2,
// but by length four characters beat three. Ids of equal length, such as "100" and "099", still
// compare by their digits.
TEST(IdOrderTest, NewerIds) {
    struct Case {
        const char* a;
        const char* b;
        bool byLeadingDigits;
        bool byLength;
    };
    for (const Case& c : std::vector<Case>{
             {"10_1", "9_1", true, true},
             {"9_1", "10_1", false, false},
             {"9_2", "9_1", true, true},
             {"9_1", "9_1", false, false},
             {"110", "99", true, true},
             {"99", "110", false, false},
             {"100", "099", true, true},
             {"1_99", "2_1", false, true},
         }) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(idorder::newerByLeadingDigits(c.a, c.b), c.byLeadingDigits);
        EXPECT_EQ(idorder::newerByLength(c.a, c.b), c.byLength);
    }
}

}  // namespace
}  // namespace halvane
