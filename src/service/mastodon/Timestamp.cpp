/*
 * Reads ISO 8601 times and the three HTTP date forms into milliseconds since the epoch. Small
 * helpers take fields off the text, and one function checks the ranges of the time and combines it
 * with the date. That function relies on the calendar conversion to refuse impossible dates. A
 * failure at any step gives an empty result, not a partial time.
 */
#include "service/mastodon/Timestamp.h"

#include <array>
#include <string>
#include <vector>

namespace halvane::mastodon {
namespace {

constexpr double MS_PER_DAY = 86400000.0;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Reads exactly `count` digits at `at`, moving past them.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
    // On failure `at` stays where it was, and the check comes first so that no character past the
    // end is read.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isDigit(text[at + i])) return std::nullopt;
        value = value * 10 + (text[at + i] - '0');
    }
    at += count;
    return value;
}

bool take(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// Seconds up to just under 61 let a leap second through: 23:59:60 becomes the first moment of the
// next day. Fields arrive as unsigned digits, so hour and minute need only an upper limit.
std::optional<double> compose(int year, int month, int day, int hour, int minute, double seconds) {
    const auto days = Timestamp::daysSinceEpoch(year, month, day);
    if (!days || hour > 23 || minute > 59 || seconds < 0 || seconds >= 61) return std::nullopt;
    return static_cast<double>(*days) * MS_PER_DAY + ((hour * 60.0 + minute) * 60.0 + seconds) * 1000.0;
}

std::optional<int> monthNumber(std::string_view name) {
    static constexpr std::array<std::string_view, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t i = 0; i < MONTHS.size(); ++i)
        if (name == MONTHS[i]) return static_cast<int>(i) + 1;
    return std::nullopt;
}

// The whole text must be digits; callers ask for at most four, so the int cannot overflow.
std::optional<int> number(std::string_view text, std::size_t minDigits, std::size_t maxDigits) {
    if (text.size() < minDigits || text.size() > maxDigits) return std::nullopt;
    std::size_t at = 0;
    return digits(text, at, text.size());
}

// "hh:mm:ss" into seconds of the day's parts.
bool clock(std::string_view text, int& hour, int& minute, int& second) {
    std::size_t at = 0;
    const auto h = digits(text, at, 2);
    if (!h || !take(text, at, ':')) return false;
    const auto m = digits(text, at, 2);
    if (!m || !take(text, at, ':')) return false;
    const auto s = digits(text, at, 2);
    if (!s || at != text.size()) return false;
    // Written only once the whole text has matched; ranges are left to compose.
    hour = *h;
    minute = *m;
    second = *s;
    return true;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        const auto end = text.find(' ');
        if (!text.empty()) out.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        // Leaves the space in place for the skip above, so the two spaces in "Nov  6" make one
        // break.
        text.remove_prefix(end);
    }
    return out;
}

}  // namespace

std::optional<long long> Timestamp::daysSinceEpoch(int year, int month, int day) {
    // The month is checked first because it indexes the table below.
    if (month < 1 || month > 12 || day < 1) return std::nullopt;
    static constexpr std::array<int, 12> LENGTHS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > LENGTHS[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    // Howard Hinnant's days_from_civil.
    const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
    // Division truncates towards zero, so a negative year is shifted first: -1 belongs to era -1,
    // not 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    // Years run from March here, which puts the leap day last. March 1 is day 0 and January 1 is
    // day (153 * 10 + 2) / 5 = 306.
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the era is 4, the year in it 369 and the day in it 135080: 4 * 146097 +
    // 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

std::optional<double> Timestamp::fromIso8601(std::string_view text) {
    text = trimmed(text);
    std::size_t at = 0;
    const auto year = digits(text, at, 4);
    if (!year || !take(text, at, '-')) return std::nullopt;
    const auto month = digits(text, at, 2);
    if (!month || !take(text, at, '-')) return std::nullopt;
    const auto day = digits(text, at, 2);
    if (!day) return std::nullopt;
    if (at == text.size()) return compose(*year, *month, *day, 0, 0, 0);
    if (text[at] != 'T' && text[at] != 't' && text[at] != ' ') return std::nullopt;
    ++at;
    const auto hour = digits(text, at, 2);
    if (!hour || !take(text, at, ':')) return std::nullopt;
    const auto minute = digits(text, at, 2);
    if (!minute) return std::nullopt;
    double seconds = 0;
    if (take(text, at, ':')) {
        const auto whole = digits(text, at, 2);
        if (!whole) return std::nullopt;
        seconds = *whole;
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            ++at;
            double scale = 0.1;
            const std::size_t first = at;
            // ".789" adds 0.7, 0.08 and 0.009; adding digit by digit means a long fraction cannot
            // overflow.
            for (; at < text.size() && isDigit(text[at]); ++at, scale /= 10) seconds += (text[at] - '0') * scale;
            if (at == first) return std::nullopt;
        }
    }
    int offsetMinutes = 0;
    if (at < text.size()) {
        const char zone = text[at++];
        if (zone == 'Z' || zone == 'z') {
            if (at != text.size()) return std::nullopt;
        } else if (zone == '+' || zone == '-') {
            const auto hours = digits(text, at, 2);
            if (!hours || *hours > 23) return std::nullopt;
            int minutes = 0;
            if (at < text.size()) {
                // The result is ignored because the colon is optional: "+0200" and "+02:00" both
                // pass.
                take(text, at, ':');
                const auto read = digits(text, at, 2);
                if (!read || *read > 59 || at != text.size()) return std::nullopt;
                minutes = *read;
            }
            offsetMinutes = (zone == '+' ? 1 : -1) * (*hours * 60 + minutes);
        } else {
            return std::nullopt;
        }
    }
    const auto local = compose(*year, *month, *day, *hour, *minute, seconds);
    if (!local) return std::nullopt;
    // Local time is ahead of UTC for '+', so the offset is taken away: 12:00+02:00 is 10:00 UTC.
    // Working in milliseconds lets this cross midnight without date arithmetic.
    return *local - offsetMinutes * 60000.0;
}

std::optional<double> Timestamp::fromHttpDate(std::string_view text) {
    // The number of words tells the three forms apart. The weekday is not compared with the date.
    const auto parts = words(trimmed(text));
    int hour = 0, minute = 0, second = 0;
    if (parts.size() == 6 && parts[0].ends_with(',') && parts[5] == "GMT") {  // IMF-fixdate
        const auto day = number(parts[1], 1, 2), month = monthNumber(parts[2]), year = number(parts[3], 4, 4);
        if (!day || !month || !year || !clock(parts[4], hour, minute, second)) return std::nullopt;
        return compose(*year, *month, *day, hour, minute, second);
    }
    if (parts.size() == 4 && parts[0].ends_with(',') && parts[3] == "GMT") {  // RFC 850
        const auto date = parts[1];
        // The length and dashes are checked first so that the substr positions below hold.
        if (date.size() != 9 || date[2] != '-' || date[6] != '-') return std::nullopt;
        const auto day = number(date.substr(0, 2), 2, 2), month = monthNumber(date.substr(3, 3)),
                   shortYear = number(date.substr(7, 2), 2, 2);
        if (!day || !month || !shortYear || !clock(parts[2], hour, minute, second)) return std::nullopt;
        // Two-digit years below 70 are in the 2000s: 69 is 2069, 94 is 1994.
        return compose(*shortYear < 70 ? 2000 + *shortYear : 1900 + *shortYear, *month, *day, hour, minute, second);
    }
    if (parts.size() == 5) {  // asctime
        const auto month = monthNumber(parts[1]), day = number(parts[2], 1, 2), year = number(parts[4], 4, 4);
        if (!month || !day || !year || !clock(parts[3], hour, minute, second)) return std::nullopt;
        return compose(*year, *month, *day, hour, minute, second);
    }
    return std::nullopt;
}

}  // namespace halvane::mastodon
