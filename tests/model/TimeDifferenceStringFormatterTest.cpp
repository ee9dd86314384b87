/*
 * Checks the wording for the age of a post, from seconds up to years. Most cases pass both the
 * time and the present moment, so they do not depend on the clock; the last tests set a scoped
 * wall clock or pass a time that is not a number.
 */
#include "model/TimeDifferenceStringFormatter.h"

#include "model/WallClock.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <limits>

using namespace halvane;

namespace {

// Times are in milliseconds, as doubles.
constexpr double SECOND = 1000;
constexpr double MINUTE = 60 * SECOND;
constexpr double HOUR = 60 * MINUTE;
constexpr double DAY = 24 * HOUR;

struct AgeCase {
    double age;
    const char* text;
};

class TimeDifferenceTest : public testing::TestWithParam<AgeCase> {};

TEST_P(TimeDifferenceTest, FormatsAge) {
    constexpr double NOW = 1'700'000'000'000;
    EXPECT_EQ(TimeDifferenceStringFormatter::toString(NOW - GetParam().age, NOW), GetParam().text);
}

// Small units are cut off, not rounded: 90 seconds are 1 minute and 36 hours are 1 day. Larger
// ones have uneven limits: 59 days already read as 2 months, and 365 days as 1 year, yet 1095 days
// still read as 2 years and 1096 as 3.
INSTANTIATE_TEST_SUITE_P(
    Ages, TimeDifferenceTest,
    testing::Values(AgeCase{0, "0 seconds ago"}, AgeCase{999, "0 seconds ago"}, AgeCase{SECOND, "1 second ago"},
                    AgeCase{59 * SECOND, "59 seconds ago"}, AgeCase{90 * SECOND, "1 minute ago"},
                    AgeCase{2 * HOUR + 59 * MINUTE, "2 hours ago"}, AgeCase{24 * HOUR, "1 day ago"},
                    AgeCase{36 * HOUR, "1 day ago"}, AgeCase{48 * HOUR, "2 days ago"},
                    AgeCase{30 * DAY, "30 days ago"}, AgeCase{31 * DAY, "1 month ago"},
                    AgeCase{59 * DAY, "2 months ago"}, AgeCase{365 * DAY, "1 year ago"},
                    AgeCase{3 * 365 * DAY, "2 years ago"}, AgeCase{3 * 365 * DAY + DAY, "3 years ago"},
                    AgeCase{800 * DAY, "2 years ago"},
                    // Later than now: clocks disagree, the post is as fresh as it gets.
                    AgeCase{-5 * SECOND, "0 seconds ago"}, AgeCase{-3 * 365 * DAY, "0 seconds ago"}),
    [](const testing::TestParamInfo<AgeCase>& info) {
        // Test names have to be unique, and texts repeat: 24 and 36 hours both read as 1 day ago.
        // The index keeps them apart.
        return halvane::test::caseName(info.index, (info.param.age < 0 ? "ahead " : "") + std::string(info.param.text));
    });

TEST(TimeDifferenceClockTest, ReadsTheWallClock) {
    // With one argument toString takes the present from the wall clock: day 10 minus day 7 gives 3
    // days.
    ScopedWallClock clock(10 * DAY);
    EXPECT_EQ(TimeDifferenceStringFormatter::toString(7 * DAY), "3 days ago");
    clock.set(7 * DAY + 2 * HOUR);
    EXPECT_EQ(TimeDifferenceStringFormatter::toString(7 * DAY), "2 hours ago");
}

// Every ordered comparison with NaN is false, so a check for a negative age alone would not catch
// it.
TEST(TimeDifferenceClockTest, UnknownTimeReadsAsNow) {
    EXPECT_EQ(TimeDifferenceStringFormatter::toString(std::numeric_limits<double>::quiet_NaN(), 5 * DAY),
              "0 seconds ago");
}

}  // namespace
