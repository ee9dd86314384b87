/*
 * Words an age such as "3 days ago" by reading the time difference as a date counted from 1
 * January 1970 and naming its largest non-zero field. Month lengths are therefore those of that
 * calendar: 30 days give "30 days ago", 31 days "1 month ago". Smaller fields are dropped, not
 * rounded.
 */
#include "model/TimeDifferenceStringFormatter.h"

#include "model/WallClock.h"

#include <cmath>
#include <cstdint>

namespace halvane {
namespace {

struct CalendarFields {
    std::int64_t year;
    int monthIndex;  // 0 to 11
    int dayOfMonth;  // 1 to 31
    int hours;
    int minutes;
    int seconds;
};

// The UTC calendar fields of a point `milliseconds` after 1970-01-01 00:00 (civil-from-days).
CalendarFields calendarFields(double milliseconds) {
    const auto totalSeconds = static_cast<std::int64_t>(std::floor(milliseconds / 1000));
    // Division truncates toward zero, so the input must not be negative; toString() sees to that.
    const std::int64_t days = totalSeconds / 86400;
    const std::int64_t secondsOfDay = totalSeconds % 86400;

    // Years start in March here, which puts the leap day last. For 31 days, shifted is 719499, era
    // 4, dayOfEra 135111, yearOfEra 369, dayOfYear 337 and monthFromMarch 11, which gives 1
    // February 1970.
    const std::int64_t shifted = days + 719468;  // days since 0000-03-01
    const std::int64_t era = shifted / 146097;
    const std::int64_t dayOfEra = shifted - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    return {year, month - 1, day, static_cast<int>(secondsOfDay / 3600), static_cast<int>(secondsOfDay % 3600 / 60),
            static_cast<int>(secondsOfDay % 60)};
}

std::string count(std::int64_t number, const char* unit) {
    std::string text = std::to_string(number) + " " + unit;
    if (number != 1) text += "s";
    return text;
}

}  // namespace

std::string TimeDifferenceStringFormatter::toString(double time) { return toString(time, WallClock::now()); }

std::string TimeDifferenceStringFormatter::toString(double time, double now) {
    // About 300,000 years: far enough for any post, near enough to stay within 64-bit seconds.
    constexpr double LONGEST_DIFFERENCE = 1e16;
    double difference = now - time;
    // Written as a negation so that NaN, which fails every ordered comparison, also becomes 0 and
    // reads "0 seconds ago".
    if (!(difference > 0)) difference = 0;  // the future, and unknown times
    if (difference > LONGEST_DIFFERENCE) difference = LONGEST_DIFFERENCE;

    // Year, month and day start at 1970, 0 and 1 for a zero difference, hence the differing
    // subtractions below.
    const CalendarFields fields = calendarFields(difference);
    std::string text;
    if (fields.year - 1970 > 0)
        text = count(fields.year - 1970, "year");
    else if (fields.monthIndex > 0)
        text = count(fields.monthIndex, "month");
    else if (fields.dayOfMonth > 1)
        text = count(fields.dayOfMonth - 1, "day");
    else if (fields.hours > 0)
        text = count(fields.hours, "hour");
    else if (fields.minutes > 0)
        text = count(fields.minutes, "minute");
    else
        text = count(fields.seconds, "second");
    return text + " ago";
}

}  // namespace halvane
