/*
 * Checks the usage counters and prompt flags that AppData keeps in a local database. A call of
 * start() plays one launch of the app: it builds a new AppData over the fixture's temporary
 * directory, so whatever a later launch knows must have been stored by an earlier one. The clock
 * is the fixture's now, which the tests move by hand. Some tests open the AppData store directly,
 * to see what was written or to plant old and damaged values.
 */
#include "shell/AppData.h"

#include "runtime/store/LocalDatabase.h"
#include "runtime/store/SharedObjectStore.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace halvane;
using halvane::runtime::LocalDatabase;
using halvane::runtime::SharedObjectStore;
using halvane::test::TempDir;

namespace {

// Local time, as the day test reads it.
double localMillis(int year, int month, int day, int hour = 12, int minute = 0) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // -1 lets mktime work out whether summer time applies; a fixed 0 would put summer dates an
    // hour off.
    t.tm_isdst = -1;
    return static_cast<double>(std::mktime(&t)) * 1000;
}

TEST(AppDataDayTest, ComparesTheDayOfTheMonthOnly) {
    struct Case {
        const char* name;
        std::optional<double> last;
        double now;
        bool newDay;
    };
    // Only the day number counts: 5 February to 5 March is no new day, although a month has
    // passed, while 31 January to 1 February is one.
    const Case cases[] = {
        {"never used", std::nullopt, localMillis(2024, 3, 5), true},
        {"same day, other hour", localMillis(2024, 3, 5, 0, 1), localMillis(2024, 3, 5, 23, 59), false},
        {"just past midnight", localMillis(2024, 3, 5, 23, 59), localMillis(2024, 3, 6, 0, 1), true},
        {"same day of the previous month", localMillis(2024, 2, 5), localMillis(2024, 3, 5), false},
        {"same day a year later", localMillis(2023, 3, 5), localMillis(2024, 3, 5), false},
        {"31st to the 1st", localMillis(2024, 1, 31), localMillis(2024, 2, 1), true},
    };
    for (const auto& c : cases) EXPECT_EQ(AppData::isNewDay(c.last, c.now), c.newDay) << c.name;
}

class AppDataTest : public ::testing::Test {
protected:
    // The lambda captures the fixture and reads now at the time of the call, so moving now also
    // moves the clock of an AppData already running. The returned object must not outlive the
    // fixture.
    AppData start() { return AppData(LocalDatabase::openInDirectory(dir.path()), [this] { return now; }); }

    TempDir dir;
    double now = localMillis(2024, 3, 5, 9);
};

TEST_F(AppDataTest, CountsOneDayPerNewDayOfTheMonth) {
    EXPECT_EQ(start().usedDaysCount, 1);  // first start ever
    {
        AppData data = start();
        EXPECT_EQ(data.usedDaysCount, 1);  // same day
        EXPECT_EQ(data.lastUseDate, now);
    }
    now = localMillis(2024, 3, 6, 8);
    EXPECT_EQ(start().usedDaysCount, 2);
    now = localMillis(2024, 4, 6, 8);  // a month later, same day of the month
    EXPECT_EQ(start().usedDaysCount, 2);
    SharedObjectStore store(LocalDatabase::openInDirectory(dir.path()), "AppData");
    EXPECT_EQ(store.getNumber("usedDaysCount"), 2);
    // The date moved on to 6 April although that launch added no day to the count.
    EXPECT_EQ(store.getDate("lastUseDate")->time, now);
}

TEST_F(AppDataTest, PromptStatePersistsUnderItsKeys) {
    {
        AppData data = start();
        EXPECT_FALSE(data.userLiked);
        EXPECT_EQ(data.lastAskedToLikeDate, std::nullopt);
        data.incrementAskedToLikeCount();
        data.incrementAskedToContributeCount();
        now += 60'000;
        data.incrementAskedToContributeCount();
        // Two requests a minute apart and one taken back leave a count of 1, with the date of the
        // second request. As now moves on by another minute, that date equals now - 60'000 after
        // the restart below.
        double askedAt = now;
        now += 60'000;
        data.decrementAskedToContributeCount();  // the date stays
        data.markUserLiked();
        data.markUserContributed();
        EXPECT_EQ(data.lastAskedToContributDate, askedAt);
    }
    SharedObjectStore store(LocalDatabase::openInDirectory(dir.path()), "AppData");
    // A further persisted field changes this count, so the number has to be updated along with it.
    EXPECT_EQ(store.keys().size(), 8u);
    // The spelling of this key is part of the stored data; renaming it would leave dates already
    // saved unread.
    EXPECT_TRUE(store.getDate("lastAskedToContributDate").has_value());
    AppData data = start();
    EXPECT_EQ(data.askedToLikeCount, 1);
    EXPECT_EQ(data.askedToContributeCount, 1);
    EXPECT_EQ(data.lastAskedToContributDate, now - 60'000);
    EXPECT_TRUE(data.userLiked);
    EXPECT_TRUE(data.userContributed);
}

TEST_F(AppDataTest, MissingOrMistypedKeysTakeTheirDefaults) {
    {
        SharedObjectStore old(LocalDatabase::openInDirectory(dir.path()), "AppData");
        old.setNumber("usedDaysCount", 7);
        old.setText("askedToLikeCount", "not a number");
        // Last used at 7:00 on the day the fixture's clock shows 9:00, so the launch below keeps
        // the 7 and does not count an eighth day.
        old.setDate("lastUseDate", {localMillis(2024, 3, 5, 7)});
        ASSERT_TRUE(old.flush());
    }
    AppData data = start();
    EXPECT_EQ(data.usedDaysCount, 7);
    EXPECT_EQ(data.askedToLikeCount, 0);
    EXPECT_FALSE(data.userContributed);
    EXPECT_EQ(data.lastAskedToLikeDate, std::nullopt);
}

TEST_F(AppDataTest, InstanceIsCreatedOnceAndCanBeReset) {
    // The instance belongs to the whole process, so one left by another test would spoil the
    // checks that follow.
    AppData::resetInstance();
    EXPECT_FALSE(AppData::hasInstance());
    EXPECT_THROW(AppData::instance(), std::logic_error);
    AppData::initInstance(LocalDatabase::openInDirectory(dir.path()), [this] { return now; });
    EXPECT_EQ(AppData::instance().usedDaysCount, 1);
    // The instance's clock captures this fixture, so it has to be dropped before the fixture is
    // destroyed.
    AppData::resetInstance();
}

TEST_F(AppDataTest, DamagedNumbersReadAsAbsent) {
    {
        SharedObjectStore store(LocalDatabase::openInDirectory(dir.path()), "AppData");
        // 1e12 is far outside the 32-bit range and is read as absent; the count starts from 0, and
        // the new day makes it 1.
        store.setNumber("usedDaysCount", 1e12);
        store.setNumber("askedToLikeCount", -1e300);
        store.setDate("lastUseDate", runtime::StoreDate{1e300});
        ASSERT_TRUE(store.flush());
    }
    AppData data = start();
    EXPECT_EQ(data.askedToLikeCount, 0);
    EXPECT_EQ(data.usedDaysCount, 1);  // a date of no day is a new day
    EXPECT_EQ(data.lastUseDate, now);
}

}  // namespace
