/*
 * Checks the two parsers that turn date text into milliseconds since the Unix epoch: fromIso8601
 * for timestamps and fromHttpDate for header dates. Both return an empty optional for text they
 * cannot read in full, so the accepting tests compare numbers and the refusing ones only ask that
 * nothing came back.
 */
#include "service/mastodon/Timestamp.h"

#include <gtest/gtest.h>

namespace halvane::mastodon {
namespace {

constexpr double AT = 1714566896000.0;  // 2024-05-01T12:34:56Z

TEST(TimestampTest, ReadsIso8601WithFractionsAndZones) {
    struct Case {
        std::string_view text;
        double ms;
    };
    // A zone offset is subtracted: 00:04:56 on 2 May at +11:30 is 12:34:56 on 1 May in UTC.
    // Left-out seconds count as 0, which puts 12:34 at 56 s before AT. The March dates test the
    // century rule, as 2000 had a 29 February and 1900 did not. Second 60 runs on into the next
    // minute, here midnight of 1 January 2017, and times before 1970 are negative.
    const Case cases[] = {
        {"2024-05-01T12:34:56.789Z", AT + 789},
        {"2024-05-01T12:34:56Z", AT},
        {"2024-05-01T12:34:56.000000Z", AT},  // Pixelfed's microseconds
        {"2024-05-01T12:34:56,5Z", AT + 500},
        {"2024-05-01T14:34:56+02:00", AT},
        {"2024-05-01T07:34:56-0500", AT},
        {"2024-05-01T14:34:56+02", AT},
        {"2024-05-02T00:04:56.250+11:30", AT + 250},
        {"2024-05-01 12:34:56z", AT},
        {"2024-05-01t12:34Z", AT - 56000},
        {"2024-05-01T12:34:56", AT},  // no zone: UTC
        {"  2024-05-01T12:34:56Z\t", AT},
        {"2024-05-01", 1714521600000.0},  // a date alone is its midnight
        {"2024-02-29T00:00:00Z", 1709164800000.0},
        {"2000-03-01T00:00:00Z", 951868800000.0},
        {"1900-03-01T00:00:00Z", -2203891200000.0},
        {"1970-01-01T00:00:00Z", 0},
        {"1969-12-31T23:59:59Z", -1000},
        {"2016-12-31T23:59:60Z", 1483228800000.0},  // a leap second
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto ms = Timestamp::fromIso8601(c.text);
        // ASSERT is needed because the next line dereferences the optional; a failure here ends
        // the test and skips the remaining rows.
        ASSERT_TRUE(ms);
        EXPECT_DOUBLE_EQ(*ms, c.ms);
    }
}

TEST(TimestampTest, RefusesBadIso8601) {
    // Fields have fixed widths, so 2024-5-1 and the offset +2 fail, and the day must exist in its
    // month and year. Second 60 is allowed but 61 is not, and hour 24 is refused. A blank may
    // stand between date and time but not before the zone, and anything after the zone spoils the
    // text. Full-width digits are not digits here.
    for (const std::string_view text : {"",
                                        "yesterday",
                                        "1714566896",
                                        "24-05-01",
                                        "2024-5-1",
                                        "2024-05-01T12",
                                        "2023-02-29T00:00:00Z",
                                        "1900-02-29",
                                        "2024-13-01",
                                        "2024-00-10",
                                        "2024-04-31",
                                        "2024-05-00",
                                        "2024-05-01T24:00:00Z",
                                        "2024-05-01T12:60:00Z",
                                        "2024-05-01T12:34:61Z",
                                        "2024-05-01T12:34:56.Z",
                                        "2024-05-01T12:34:56ZZ",
                                        "2024-05-01T12:34:56 Z",
                                        "2024-05-01T12:34:56+25:00",
                                        "2024-05-01T12:34:56+02:60",
                                        "2024-05-01T12:34:56+2",
                                        "2024-05-01T12:34:56+02:0",
                                        "2024-05-01X12:34:56Z",
                                        "2024-05-01T12:34:56Zjunk",
                                        "２０２４-05-01"}) {
        EXPECT_FALSE(Timestamp::fromIso8601(text)) << text;
    }
}

TEST(TimestampTest, ReadsTheThreeHttpDateForms) {
    const double expected = 784111777000.0;
    // One instant in different spellings. The form without a zone pads its day with a blank, and a
    // day of one digit is also accepted in the first form, unlike an hour of one digit, which is
    // refused below.
    for (const std::string_view text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                                        "Sun Nov  6 08:49:37 1994", " Sun, 6 Nov 1994 08:49:37 GMT "}) {
        const auto ms = Timestamp::fromHttpDate(text);
        ASSERT_TRUE(ms) << text;
        EXPECT_DOUBLE_EQ(*ms, expected) << text;
    }
    // Two-digit years need a century: 94 was read as 1994 above, while 24 has to become 2024.
    EXPECT_DOUBLE_EQ(*Timestamp::fromHttpDate("Monday, 01-Jan-24 00:00:00 GMT"), 1704067200000.0);
    for (const std::string_view text :
         {"", "Sun, 06 Nov 1994 08:49:37 PST", "Sun, 31 Feb 1994 08:49:37 GMT", "06 Nov 1994",
          "Sun, 06 Nov 1994 8:49:37 GMT", "Sun, 06 Foo 1994 08:49:37 GMT", "120"}) {
        EXPECT_FALSE(Timestamp::fromHttpDate(text)) << text;
    }
}

}  // namespace
}  // namespace halvane::mastodon
