#pragma once

#include <optional>
#include <string_view>

namespace halvane::mastodon {

// Times on the wire, as milliseconds since the epoch (UTC).
struct Timestamp {
    // ISO 8601 as the servers write `created_at` and rate-limit resets: "2024-05-01T12:34:56.789Z",
    // any number of fraction digits (after '.' or ','), "Z" or an offset ("+02:00", "+0200", "-05"),
    // 'T', 't' or a space between date and time, seconds optional; a date alone ("2024-05-01",
    // Mastodon's `last_status_at`) is its midnight, and a time without a zone is taken as UTC.
    // Nothing for anything else, or for a field out of its range (month 13, 30 February, 24:00).
    static std::optional<double> fromIso8601(std::string_view text);

    // An HTTP date (`Date`, `Retry-After`): "Sun, 06 Nov 1994 08:49:37 GMT", or the obsolete
    // "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994".
    static std::optional<double> fromHttpDate(std::string_view text);

    // Days since 1970-01-01 of a date in the proleptic Gregorian calendar; nothing when it is no
    // date.
    static std::optional<long long> daysSinceEpoch(int year, int month, int day);
};

}  // namespace halvane::mastodon
