/*
 * Tests how one readable line is taken from the body of a failed answer. The body must be a JSON
 * object with a text under a known key; anything else gives no message, so the caller can choose
 * its own words.
 */
#include "service/mastodon/ErrorBody.h"

#include <gtest/gtest.h>

namespace halvane::mastodon {
namespace {

TEST(ErrorBodyTest, ReadsTheMessageOfAnErrorAnswer) {
    struct Case {
        std::string body;
        std::optional<std::string> message;
    };
    // A description goes before error, and an empty error gives way to message. Runs of white
    // space and control characters shrink to one space, and the ends are trimmed.
    const Case cases[] = {
        {R"({"error": "Record not found"})", "Record not found"},
        {R"({"error": "invalid_grant", "error_description": "The provided authorization grant is invalid."})",
         "The provided authorization grant is invalid."},
        {R"({"error": "Validation failed: Text can't be blank", "details": {"text": [{"error": "ERR_BLANK"}]}})",
         "Validation failed: Text can't be blank"},
        {R"({"message": "This action is unauthorized."})", "This action is unauthorized."},
        {R"({"error": "  two\nlines\t\u0007here  "})", "two lines here"},
        {R"({"error": "", "message": "fallback"})", "fallback"},
        {"{\"error\": \"caf\xC3\"}", std::nullopt},  // invalid UTF-8 is no JSON
        {R"({"error": {"code": 1}})", std::nullopt},
        {R"({"error": 404})", std::nullopt},
        {R"(["error"])", std::nullopt},
        {"<html><body>502 Bad Gateway</body></html>", std::nullopt},
        {"", std::nullopt},
        {std::string(300, '[') + std::string(300, ']'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 60));
        EXPECT_EQ(ErrorBody::message(c.body), c.message);
    }
    // An overlong message is cut to exactly the limit, with nothing added to mark the cut.
    const auto longOne = ErrorBody::message(R"({"error": ")" + std::string(1000, 'x') + "\"}");
    ASSERT_TRUE(longOne);
    EXPECT_EQ(longOne->size(), ErrorBody::LONGEST_MESSAGE);
}

}  // namespace
}  // namespace halvane::mastodon
