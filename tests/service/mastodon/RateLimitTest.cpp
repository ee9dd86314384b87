/*
 * Checks how rate limit headers become numbers and points in time, and how long a client waits
 * after a 429. fromHeaders reports what the server said and leaves a value empty when it is absent
 * or unreadable, whereas retryAtMs has an answer for every case here by falling back to a default
 * and keeping to bounds. Both take the current time as an argument, so the expected results are
 * fixed offsets from NOW.
 */
#include "service/mastodon/RateLimit.h"

#include <gtest/gtest.h>

namespace halvane::mastodon {
namespace {

constexpr double NOW = 1714566896000.0;  // 2024-05-01T12:34:56Z on this machine's clock

TEST(RateLimitTest, ReadsLimitRemainingAndReset) {
    struct Case {
        std::string_view what;
        runtime::HttpFields headers;
        std::optional<long long> limit, remaining;
        std::optional<double> resetAtMs;
    };
    // In the skewed case the reset lies 12:40:00 - 12:36:56 = 184 s after the server's own Date,
    // and that span is added to NOW; read against the local clock it would be 304 s. A bare number
    // is taken by its size: 30 counts from now, 1714567000 from the epoch.
    const Case cases[] = {
        {"Mastodon",
         {{"x-ratelimit-limit", "300"},
          {"x-ratelimit-remaining", "299"},
          {"x-ratelimit-reset", "2024-05-01T12:35:00.250Z"}},
         300,
         299,
         NOW + 4250},
        {"names in any case",
         {{"X-RateLimit-Remaining", " 0 "}, {"X-RATELIMIT-RESET", "2024-05-01T14:35:00+02:00"}},
         std::nullopt,
         0,
         NOW + 4000},
        // A server clock two minutes ahead: the reset counts from its Date.
        {"skewed clock",
         {{"date", "Wed, 01 May 2024 12:36:56 GMT"}, {"x-ratelimit-reset", "2024-05-01T12:40:00Z"}},
         std::nullopt,
         std::nullopt,
         NOW + 184000},
        {"seconds from now", {{"x-ratelimit-reset", "30"}}, std::nullopt, std::nullopt, NOW + 30000},
        {"fractional seconds", {{"x-ratelimit-reset", "1.5"}}, std::nullopt, std::nullopt, NOW + 1500},
        {"seconds since the epoch", {{"x-ratelimit-reset", "1714567000"}}, std::nullopt, std::nullopt, 1714567000000.0},
        {"garbage",
         {{"x-ratelimit-limit", "lots"}, {"x-ratelimit-remaining", "-1"}, {"x-ratelimit-reset", "soon"}},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"none", {}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto limit = RateLimit::fromHeaders(c.headers, NOW);
        EXPECT_EQ(limit.limit, c.limit);
        EXPECT_EQ(limit.remaining, c.remaining);
        EXPECT_EQ(limit.resetAtMs, c.resetAtMs);
        // An empty optional does not equal 0, so a response without a readable remaining count is
        // not exhausted.
        EXPECT_EQ(limit.exhausted(), c.remaining == 0);
    }
}

TEST(RateLimitTest, A429WaitsUntilTheResetWithinSaneBounds) {
    struct Case {
        std::string_view what;
        runtime::HttpFields headers;
        double waitMs;
    };
    // The rows hold only while MIN_WAIT_MS is at most 10 s and MAX_WAIT_MS lies between 120 s and
    // the roughly 85 minutes to the 14:00 reset. A Retry-After date is measured from the Date
    // header, giving 30 s although both times are before NOW.
    const Case cases[] = {
        {"the reset", {{"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", "2024-05-01T12:35:06Z"}}, 10000},
        {"a reset gone by", {{"x-ratelimit-reset", "2024-05-01T12:00:00Z"}}, RateLimit::MIN_WAIT_MS},
        {"a reset far off", {{"x-ratelimit-reset", "2024-05-01T14:00:00Z"}}, RateLimit::MAX_WAIT_MS},
        {"Retry-After seconds", {{"retry-after", "120"}}, 120000},
        {"Retry-After date",
         {{"date", "Wed, 01 May 2024 12:30:00 GMT"}, {"retry-after", "Wed, 01 May 2024 12:30:30 GMT"}},
         30000},
        {"the later of both", {{"x-ratelimit-reset", "2024-05-01T12:35:06Z"}, {"retry-after", "20"}}, 20000},
        {"the later of both, reset last",
         {{"x-ratelimit-reset", "2024-05-01T12:35:26Z"}, {"retry-after", "20"}},
         30000},
        {"nothing said", {}, RateLimit::DEFAULT_WAIT_MS},
        {"nothing readable", {{"retry-after", "later"}, {"x-ratelimit-reset", "?"}}, RateLimit::DEFAULT_WAIT_MS},
        {"an absurd Retry-After", {{"retry-after", "1e300"}}, RateLimit::MAX_WAIT_MS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is a point in time and not a duration, hence the NOW added to the expected
        // wait.
        EXPECT_DOUBLE_EQ(RateLimit::retryAtMs(c.headers, NOW), NOW + c.waitMs);
    }
}

}  // namespace
}  // namespace halvane::mastodon
