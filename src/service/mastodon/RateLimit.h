#pragma once

#include "runtime/net/HttpRequest.h"

#include <optional>

namespace halvane::mastodon {

// The rate-limit headers of an answer (`X-RateLimit-Limit`, `-Remaining`, `-Reset`). Times are
// milliseconds since the epoch on this machine's clock: when the answer has a `Date`, an absolute
// reset is read relative to it, so a server whose clock runs ahead or behind is not waited out
// too long or too short.
struct RateLimit {
    static constexpr double MIN_WAIT_MS = 1000;
    static constexpr double MAX_WAIT_MS = 15 * 60 * 1000;
    static constexpr double DEFAULT_WAIT_MS = 60 * 1000;  // a 429 that says nothing of when

    std::optional<long long> limit, remaining;
    std::optional<double> resetAtMs;

    // `nowMs` is when the answer came. A reset is an ISO 8601 time or a number of seconds: from now
    // when it is small, since the epoch when it is past 10^9 (the year 2001).
    static RateLimit fromHeaders(const runtime::HttpFields& headers, double nowMs);

    // After a 429: the time before which nothing more may be sent. The later of the reset and
    // `Retry-After` (seconds or an HTTP date); without either, DEFAULT_WAIT_MS; always between
    // MIN_WAIT_MS and MAX_WAIT_MS from now.
    static double retryAtMs(const runtime::HttpFields& headers, double nowMs);

    bool exhausted() const { return remaining && *remaining <= 0; }
};

}  // namespace halvane::mastodon
