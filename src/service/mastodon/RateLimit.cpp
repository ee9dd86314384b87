/*
 * Turns an answer's rate-limit headers into times on this machine's clock. Header lookup feeds
 * strict number and date readers, which give nothing for malformed text, so a bad header counts as
 * a missing one. Absolute times are shifted by the answer's own Date; relative ones are added to
 * the arrival time. The wait after a refusal combines both sources and is then clamped.
 */
#include "service/mastodon/RateLimit.h"

#include "service/mastodon/Timestamp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace halvane::mastodon {
namespace {

// The boundary itself counts as epoch seconds; anything smaller is a wait from now.
constexpr double EPOCH_SECONDS_FROM = 1e9;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

std::optional<std::string_view> header(const runtime::HttpFields& headers, std::string_view name) {
    // The first field of that name wins, with blanks around its value removed.
    for (const auto& [key, value] : headers)
        if (sameName(key, name)) return trimmed(value);
    return std::nullopt;
}

// A plain non-negative decimal number, fraction allowed.
std::optional<double> decimal(std::string_view text) {
    // The first character must be a digit because from_chars would also accept "-5", "inf" and
    // "nan".
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<long long> count(const runtime::HttpFields& headers, std::string_view name) {
    const auto text = header(headers, name);
    if (!text) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // "300, 300" leaves text after the number and counts as no value, as does a negative number.
    if (error != std::errc() || end != text->data() + text->size() || value < 0) return std::nullopt;
    return value;
}

// An absolute time of the server's clock moved onto ours.
double onOurClock(double serverTimeMs, const runtime::HttpFields& headers, double nowMs) {
    const auto date = header(headers, "date");
    const auto serverNow = date ? Timestamp::fromHttpDate(*date) : std::nullopt;
    // If the server says 12:00 in Date and 12:05 for the reset, the result is five minutes after
    // nowMs, whatever our clock shows. Without a readable Date the server's time is taken as it
    // is.
    return serverNow ? nowMs + (serverTimeMs - *serverNow) : serverTimeMs;
}

std::optional<double> retryAfter(const runtime::HttpFields& headers, double nowMs) {
    const auto text = header(headers, "retry-after");
    if (!text) return std::nullopt;
    if (const auto seconds = decimal(*text)) return nowMs + *seconds * 1000;
    if (const auto date = Timestamp::fromHttpDate(*text)) return onOurClock(*date, headers, nowMs);
    return std::nullopt;
}

}  // namespace

RateLimit RateLimit::fromHeaders(const runtime::HttpFields& headers, double nowMs) {
    RateLimit limit;
    limit.limit = count(headers, "x-ratelimit-limit");
    limit.remaining = count(headers, "x-ratelimit-remaining");
    if (const auto reset = header(headers, "x-ratelimit-reset")) {
        if (const auto seconds = decimal(*reset)) {
            // "300" gives nowMs + 300000, while "1700000000" is multiplied to milliseconds and
            // read as a date.
            limit.resetAtMs =
                *seconds >= EPOCH_SECONDS_FROM ? onOurClock(*seconds * 1000, headers, nowMs) : nowMs + *seconds * 1000;
        } else if (const auto time = Timestamp::fromIso8601(*reset)) {
            limit.resetAtMs = onOurClock(*time, headers, nowMs);
        }
    }
    return limit;
}

double RateLimit::retryAtMs(const runtime::HttpFields& headers, double nowMs) {
    const auto reset = fromHeaders(headers, nowMs).resetAtMs;
    const auto after = retryAfter(headers, nowMs);
    double until = nowMs + DEFAULT_WAIT_MS;
    if (reset && after) {
        until = std::max(*reset, *after);
    } else if (reset) {
        until = *reset;
    } else if (after) {
        until = *after;
    }
    // A reset already past still waits one second, and one an hour away is cut to fifteen minutes.
    return std::clamp(until, nowMs + MIN_WAIT_MS, nowMs + MAX_WAIT_MS);
}

}  // namespace halvane::mastodon
