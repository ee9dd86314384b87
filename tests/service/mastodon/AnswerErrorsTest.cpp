// The status of a failed answer decides what the app says; the body only adds words for the log.
#include "service/mastodon/AnswerErrors.h"

#include "service/mastodon/RateLimit.h"

#include <gtest/gtest.h>

namespace halvane::mastodon {
namespace {

using Kind = ServiceError::Kind;

// Builds a response without a network. A non-empty error stands for a transfer that failed,
// whatever the status says.
runtime::HttpResponse answer(int status, std::string body = {}, runtime::HttpFields headers = {}, std::string error = {}) {
    runtime::HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers = std::move(headers);
    response.error = std::move(error);
    return response;
}

// The message is taken from the body when it has one, with error_description going before error.
// An empty or HTML body gives the sentence with the status instead, as for 403 and 502. A null
// message in the table means the text is not checked.
TEST(AnswerErrors, EachStatusHasItsKind) {
    const struct {
        int status;
        const char* body;
        Kind kind;
        const char* message;
    } cases[] = {
        {401, R"({"error":"The access token is invalid"})", Kind::TokenRejected, "The access token is invalid"},
        {403, "", Kind::NotAllowed, "The server answered 403."},  // Pixelfed: a locked account, no body
        {404, R"({"error":"Record not found"})", Kind::NotFound, "Record not found"},
        {410, "", Kind::NotFound, "The server answered 410."},
        {422, R"({"error":"Validation failed: Text can't be blank"})", Kind::BadAnswer, "Validation failed: Text can't be blank"},
        {302, "<html>Redirecting to /login</html>", Kind::BadAnswer, nullptr},
        {500, R"({"message":"Server Error"})", Kind::Server, "Server Error"},
        {502, "<html><body><h1>502 Bad Gateway</h1></body></html>", Kind::Server, "The server answered 502."},
        {503, R"({"error":"Remote data could not be fetched"})", Kind::Server, "Remote data could not be fetched"},
        {400, R"({"error":"invalid_grant","error_description":"The grant is invalid"})", Kind::Server, "The grant is invalid"},
    };
    for (const auto& c : cases) {
        const ServiceError error = AnswerErrors::fromAnswer(answer(c.status, c.body), 0);
        EXPECT_EQ(error.kind, c.kind) << c.status;
        EXPECT_EQ(error.status, c.status);
        if (c.message) {
            EXPECT_EQ(error.message, c.message) << c.status;
        }
        // Only a rate limit carries a time to retry, so none of these statuses may set one.
        EXPECT_FALSE(error.retryAtMs);
        EXPECT_NE(error.report.find(std::to_string(c.status)), std::string::npos) << error.report;
    }
}

// The transport error outranks the status. In the second answer a 200 arrived but the body broke
// off, so the status is reported as 0 and the half-read JSON is not taken for a bad answer.
TEST(AnswerErrors, NoAnswerIsANetworkFailureEvenAfterAStatusLine) {
    const auto refused = AnswerErrors::fromAnswer(answer(0, "", {}, "Couldn't connect to server"), 0);
    EXPECT_EQ(refused.kind, Kind::Network);
    EXPECT_EQ(refused.message, "Couldn't connect to server");
    const auto cut = AnswerErrors::fromAnswer(answer(200, "[{\"id\":", {}, "Transferred a partial file"), 0);
    EXPECT_EQ(cut.kind, Kind::Network);
    EXPECT_EQ(cut.status, 0);
}

TEST(AnswerErrors, TooManyRequestsSaysWhenToGoOn) {
    // Milliseconds, while retry-after counts seconds: 30 becomes 30'000. A double holds whole
    // numbers of this size exactly, so comparing for equality works.
    const double now = 1'700'000'000'000;
    const auto limited = AnswerErrors::fromAnswer(
        answer(429, R"({"error":"Too many requests"})", {{"x-ratelimit-remaining", "0"}, {"retry-after", "30"}}), now);
    EXPECT_EQ(limited.kind, Kind::RateLimited);
    // Stops the test here if the time is missing, because reading an empty optional is undefined.
    ASSERT_TRUE(limited.retryAtMs);
    EXPECT_EQ(*limited.retryAtMs, now + 30'000);
    // Saying nothing of when: a minute.
    const auto silent = AnswerErrors::fromAnswer(answer(429), now);
    EXPECT_EQ(*silent.retryAtMs, now + RateLimit::DEFAULT_WAIT_MS);
}

TEST(AnswerErrors, ASuccessThatIsNotJsonIsABadAnswer) {
    // The status stays 200 in the error, so callers have to go by the kind to see that the answer
    // failed.
    const auto html = AnswerErrors::notJson(200);
    EXPECT_EQ(html.kind, Kind::BadAnswer);
    EXPECT_EQ(html.status, 200);
    EXPECT_EQ(AnswerErrors::badShape("no list").kind, Kind::BadAnswer);
}

}  // namespace
}  // namespace halvane::mastodon
