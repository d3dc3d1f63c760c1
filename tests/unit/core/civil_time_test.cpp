/*
 * Checks civil_time_of, which splits seconds since the epoch into date, weekday and time, against
 * days_since_epoch, which turns a date back into a day count. Each case runs both ways, so the two
 * functions have to agree with the table and with each other.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/civil_time.hpp"

namespace admin_cli {
namespace {

struct CivilCase {
    std::int64_t seconds;
    CivilTime civil;
};

// Both directions over the edges that hand-written calendar code gets wrong: before the epoch,
// leap days (and the century years that are not leap years), and the last second of year 9999.
TEST(CivilTime, SplitsSecondsAndCountsDaysBothWays) {
    // Weekdays count from Sunday as 0, so the epoch, a Thursday, has 4.
    const CivilCase cases[] = {
        {0, {{1970, 1, 1}, 4, 0, 0, 0}},
        {-1, {{1969, 12, 31}, 3, 23, 59, 59}},
        {-86'400 * 365 - 1, {{1968, 12, 31}, 2, 23, 59, 59}},
        {951'782'400, {{2000, 2, 29}, 2, 0, 0, 0}},
        {4'107'542'399, {{2100, 2, 28}, 0, 23, 59, 59}},
        {4'107'542'400, {{2100, 3, 1}, 1, 0, 0, 0}},
        {1'709'290'800, {{2024, 3, 1}, 5, 11, 0, 0}},
        {253'402'300'799, {{9999, 12, 31}, 5, 23, 59, 59}},
        {253'402'300'800, {{10000, 1, 1}, 6, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Negative seconds must round down to the earlier day: -1 is 23:59:59 on the day before
        // the epoch, not a negative time on the epoch itself.
        const CivilTime civil = civil_time_of(c.seconds);
        EXPECT_EQ(civil.date.year, c.civil.date.year) << c.seconds;
        EXPECT_EQ(civil.date.month, c.civil.date.month) << c.seconds;
        EXPECT_EQ(civil.date.day, c.civil.date.day) << c.seconds;
        EXPECT_EQ(civil.weekday, c.civil.weekday) << c.seconds;
        EXPECT_EQ(civil.hour * 3600 + civil.minute * 60 + civil.second,
                  c.civil.hour * 3600 + c.civil.minute * 60 + c.civil.second)
            << c.seconds;

        const auto days = days_since_epoch(c.civil.date);
        // Stops the test on an empty result, which the next line would dereference.
        ASSERT_TRUE(days.has_value()) << c.seconds;
        EXPECT_EQ(*days * 86'400 + c.civil.hour * 3600 + c.civil.minute * 60 + c.civil.second, c.seconds);
    }
}

TEST(CivilTime, RefusesDatesThatDoNotExist) {
    const CivilDate missing[] = {{2023, 2, 29}, {2100, 2, 29}, {2024, 4, 31},
                                 {2024, 13, 1}, {2024, 0, 1},  {2024, 1, 0}};
    for (const auto& date : missing) {
        EXPECT_FALSE(days_since_epoch(date).has_value()) << date.year << '-' << date.month << '-' << date.day;
    }
    // The day that 2100 lacks exists in 2000, which is divisible by 400: 951,782,400 seconds /
    // 86,400 = 11,016 days.
    EXPECT_EQ(days_since_epoch({2000, 2, 29}), 11'016);
}

}  // namespace
}  // namespace admin_cli
