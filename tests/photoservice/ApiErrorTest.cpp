/*
 * Sends requests to a local photo service and checks how it refuses them: bad tokens, private or
 * unknown resources, wrong parameters, too many requests and malformed input. Each test starts its
 * own service and gets a token for the demo user. Most refusals go through expectError, which
 * holds the HTTP status against the code and error type in the JSON envelope. The id of a private
 * post is fetched with its owner's token, because the demo user's token may not list it.
 */
#include "photoservice/HttpUtil.h"
#include "tests/photoservice/ServiceTestSupport.h"

namespace halvane::photoservice::test {
namespace {

using nlohmann::json;

class ApiErrorTest : public ::testing::Test {
protected:
    // The service has to run before it issues the token. A fresh one for each test keeps revoked
    // tokens and rate limits from reaching the next test.
    void SetUp() override {
        service.start(smallServiceOptions());
        token = service.issueToken();
    }

    // The ASSERT leaves just this helper, not the calling test, so a table of cases carries on
    // after a bad answer. The context text tells which case failed.
    void expectError(const Answer& answer, int code, const std::string& type, const std::string& context) {
        EXPECT_EQ(answer.status, code) << context << " " << answer.raw;
        ASSERT_TRUE(answer.body.is_object()) << context << " " << answer.raw;
        // The envelope has to repeat the HTTP status, so a client may read either of them.
        EXPECT_EQ(answer.body["meta"]["code"], answer.status) << context;
        EXPECT_EQ(answer.body["meta"]["error_type"], type) << context;
        EXPECT_TRUE(answer.body["meta"]["error_message"].is_string()) << context;
        // The key must be missing altogether; a null data would fail here too.
        EXPECT_FALSE(answer.body.contains("data")) << context;
    }

    // Needs the private account to have at least one post. If the id is not a string, the
    // conversion to std::string throws.
    std::string privateMediaId() {
        // A post of the private account the demo user does not follow, seen through its owner's own token.
        auto ownerToken = service.issueToken(service.seedInfo().privateNotFollowedId);
        auto answer = client.get("/v1/users/self/media/recent/?access_token=" + ownerToken);
        return answer.body["data"][0]["id"];
    }

    PhotoService service;
    // Must stay below service, which its initializer uses; members are built in the order of
    // declaration and destroyed in reverse.
    ServiceClient client{service};
    std::string token;
};

TEST_F(ApiErrorTest, TokenProblemsAnswerWithTheOAuthErrors) {
    // A missing or empty token is a parameter error, while a token that is present but unknown is
    // an access token error.
    expectError(client.get("/v1/users/self/"), 400, "OAuthParameterException", "no token");
    EXPECT_EQ(client.get("/v1/users/self/").body["meta"]["error_message"],
              "Missing client_id or access_token URL parameter.");
    expectError(client.get("/v1/users/self/?access_token="), 400, "OAuthParameterException", "empty token");
    expectError(client.get("/v1/users/self/?access_token=1.abcdef0.0123"), 400, "OAuthAccessTokenException", "made up");
    EXPECT_EQ(client.get("/v1/users/self/?access_token=x").body["meta"]["error_message"],
              "The access_token provided is invalid.");

    // The token is used once with success first, so the refusal after revokeToken() can only come
    // from the revocation.
    ASSERT_EQ(client.get("/v1/users/self/?access_token=" + token).status, 200);
    EXPECT_TRUE(service.revokeToken(token));
    expectError(client.get("/v1/users/self/?access_token=" + token), 400, "OAuthAccessTokenException", "revoked");
    // A form body carries the token as well as the query does.
    expectError(client.post("/v1/media/1_1/likes", {{"access_token", token}}), 400, "OAuthAccessTokenException",
                "revoked in a form");
}

TEST_F(ApiErrorTest, PrivateAndUnknownResources) {
    const auto info = service.seedInfo();
    auto media = privateMediaId();
    auto t = "access_token=" + token;
    struct Case {
        std::string name, method, path;
        int code;
        std::string type;
    };
    // Refusals on known routes answer 400, whatever the reason; 404 is left for a path or method
    // that matches no route. The case with the wrong owner keeps the first part of a real media id
    // and puts the demo user's id after the underscore, so a lookup by the first part alone would
    // wrongly find the post. It expects not found, where the correct id expects not allowed.
    const Case cases[] = {
        {"private details", "GET", "/v1/users/" + info.privateNotFollowedId + "/?" + t, 400, "APINotAllowedError"},
        {"pending details", "GET", "/v1/users/" + info.pendingRequestId + "/?" + t, 400, "APINotAllowedError"},
        {"private media list", "GET", "/v1/users/" + info.privateNotFollowedId + "/media/recent/?" + t, 400,
         "APINotAllowedError"},
        {"private follows", "GET", "/v1/users/" + info.privateNotFollowedId + "/follows?" + t, 400, "APINotAllowedError"},
        {"private post", "GET", "/v1/media/" + media + "/?" + t, 400, "APINotAllowedError"},
        {"like a private post", "POST", "/v1/media/" + media + "/likes", 400, "APINotAllowedError"},
        {"unknown user", "GET", "/v1/users/999999999999/?" + t, 400, "APINotFoundError"},
        {"user id not a number", "GET", "/v1/users/abc/?" + t, 400, "APINotFoundError"},
        {"unknown user's media", "GET", "/v1/users/1/media/recent/?" + t, 400, "APINotFoundError"},
        {"unknown relationship", "GET", "/v1/users/1/relationship?" + t, 400, "APINotFoundError"},
        {"unknown media", "GET", "/v1/media/1797971231000009999_1/?" + t, 400, "APINotFoundError"},
        {"media id with the wrong owner", "GET",
         "/v1/media/" + media.substr(0, media.find('_')) + "_" + info.demoUserId + "/?" + t, 400, "APINotFoundError"},
        {"garbage media id", "GET", "/v1/media/%FF%FE_x/?" + t, 400, "APINotFoundError"},
        {"like unknown media", "POST", "/v1/media/123_4/likes", 400, "APINotFoundError"},
        {"unknown endpoint", "GET", "/v1/nothing/here?" + t, 404, "APINotFoundError"},
        {"wrong method", "PUT", "/v1/users/self/?" + t, 404, "APINotFoundError"},
        {"bad max_id", "GET", "/v1/users/self/feed?max_id=abc&" + t, 400, "APIInvalidParametersError"},
        {"bad cursor", "GET", "/v1/users/self/follows?cursor=-1&" + t, 400, "APIInvalidParametersError"},
        {"search without q", "GET", "/v1/users/search?" + t, 400, "APIInvalidParametersError"},
        {"bad tag", "GET", "/v1/tags/no%20spaces/?" + t, 400, "APINotFoundError"},
    };
    for (const auto& c : cases) {
        Answer answer;
        // The POST cases have no token in their path because it travels in the form. What remains
        // is the PUT case, which goes through the raw client and is turned into the same Answer
        // type.
        if (c.method == "GET") answer = client.get(c.path);
        else if (c.method == "POST") answer = client.post(c.path, {{"access_token", token}});
        else answer = toAnswer(client.raw().Put(c.path, "", "text/plain"));
        expectError(answer, c.code, c.type, c.name);
    }
}

TEST_F(ApiErrorTest, RateLimitAnswers429OnlyWhenTurnedOn) {
    // Five requests, more than the later limit of 3, show that no limit applies at first. They are
    // not charged afterwards either: three more still pass once the limit is set, and the fourth
    // is refused.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(client.get("/v1/users/self/?access_token=" + token).status, 200);
    service.setRateLimit(3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(client.get("/v1/users/self/?access_token=" + token).status, 200);
    expectError(client.get("/v1/users/self/?access_token=" + token), 429, "OAuthRateLimitException", "over");
    // The limit is per token.
    EXPECT_EQ(client.get("/v1/users/self/?access_token=" + service.issueToken()).status, 200);
    // Zero lifts the limit at once, even for the token that was just refused.
    service.setRateLimit(0);
    EXPECT_EQ(client.get("/v1/users/self/?access_token=" + token).status, 200);
}

TEST_F(ApiErrorTest, HostileInputGetsAnEnvelopeNeverAServerError) {
    const std::string t = "access_token=" + token;
    // The long digit runs do not fit 64 bits, which end below 20 nines. Others have a percent sign
    // without hex digits, an encoded null byte, encoded dots as path segments or doubled slashes.
    const std::string paths[] = {
        "/v1/users/self/feed?count=-99999999999999999999999&" + t,
        "/v1/users/self/feed?max_id=" + std::string(5000, '9') + "&" + t,
        "/v1/users/self/feed?max_id=99999999999999999999_1&" + t,
        "/v1/users/search?q=%C3%28%FF%FE&" + t,  // not UTF-8
        "/v1/users/search?q=%&count=%%%&" + t,
        "/v1/users/search?q=" + std::string(3000, 'a') + "&" + t,
        "/v1/users/%2e%2e/%2e%2e/?" + t,
        "/v1/tags/%F0%9F%98%80/media/recent/?" + t,
        "/v1/media/" + std::string(4000, '1') + "/?" + t,
        "/v1/users/self/?access_token=" + std::string(3000, 'x'),
        "/v1/users/self/?access_token=%00",
        "/v1//users//self//?" + t,
        "/v1?" + t,
        "/v1/users/self/follows?cursor=99999999999999999999999&" + t,
    };
    for (const auto& path : paths) {
        auto answer = client.get(path);
        // No HTTP status is 0 or less, so this catches a request that got no real answer. Anything
        // from there up to 499 is accepted, because some of these inputs may be answered normally.
        EXPECT_GT(answer.status, 0) << path;
        EXPECT_LT(answer.status, 500) << path << " " << answer.raw;
        ASSERT_TRUE(answer.body.is_object()) << path << " " << answer.raw;
        EXPECT_EQ(answer.body["meta"]["code"], answer.status) << path;
    }
    // A query that is not UTF-8 is echoed nowhere that could break the JSON.
    auto tag = client.get("/v1/tags/%C3%28/?" + t);
    EXPECT_TRUE(tag.body.is_object()) << tag.raw;
    // A form value that is too long for one request line is still answered.
    auto big = client.post("/v1/media/1_1/comments", {{"access_token", token}, {"text", std::string(200000, 'x')}});
    EXPECT_GT(big.status, 0);
    EXPECT_LT(big.status, 500);
    // An over-long request line is refused by the server itself, with an envelope.
    auto huge = client.get("/v1/users/self/?q=" + std::string(20000, 'a') + "&" + t);
    EXPECT_GE(huge.status, 400);
    EXPECT_LT(huge.status, 500);
    EXPECT_EQ(huge.body["meta"]["code"], huge.status);
    // An ordinary request at the end shows that the same service still works after all of the
    // above.
    EXPECT_EQ(client.get("/v1/users/self/?" + t).status, 200);
}

}  // namespace
}  // namespace halvane::photoservice::test
