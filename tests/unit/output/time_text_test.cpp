/*
 * Checks local_time_text, which turns seconds since 1970 into an RFC 3339 time in the process's
 * local zone or gives a reason for failure. One table holds the texts and one the failures, and
 * each case sets its zone through a LocalZone before the call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "output/time_text.hpp"
#include "output_local_zone.hpp"

namespace admin_cli {
namespace {

constexpr std::uint64_t kLastUtcSecondOf9999 = 253'402'300'799;
// The first value that a signed 64-bit integer cannot hold.
constexpr std::uint64_t k2Pow63 = std::uint64_t{1} << 63;

struct TextCase {
    const char* zone;
    std::uint64_t seconds;
    const char* expected;
};

TEST(LocalTimeText, WritesRfc3339InTheLocalZone) {
    // In POSIX zone strings the sign is reversed: CET-1 is +01:00 and EST5 is -05:00. The limit
    // applies to the local year, so CET-1 reaches it an hour before UTC and EST5 five hours after.
    // Names such as Europe/Berlin need the zone data installed on the machine. In the autumn
    // change the same clock hour comes twice, and only the offset tells the two apart.
    const TextCase cases[] = {
        {"UTC", 0, "1970-01-01T00:00:00Z"},
        {"UTC", 1'709'290'800, "2024-03-01T11:00:00Z"},
        {"UTC", kLastUtcSecondOf9999, "9999-12-31T23:59:59Z"},
        {"CET-1", 0, "1970-01-01T01:00:00+01:00"},
        {"CET-1", 1'709'290'800, "2024-03-01T12:00:00+01:00"},
        {"CET-1", kLastUtcSecondOf9999 - 3600, "9999-12-31T23:59:59+01:00"},
        {"EST5", 0, "1969-12-31T19:00:00-05:00"},
        {"EST5", kLastUtcSecondOf9999 + 5 * 3600, "9999-12-31T23:59:59-05:00"},
        {"IST-5:30", 0, "1970-01-01T05:30:00+05:30"},
        {"Europe/Berlin", 1'719'835'200, "2024-07-01T14:00:00+02:00"},
        {"Europe/Berlin", 1'709'290'800, "2024-03-01T12:00:00+01:00"},
        // An offset with seconds is cut to minutes and the clock follows: still 00:00:00Z.
        {"LMT+0:44:30", 0, "1969-12-31T23:16:00-00:44"},
        // Each instant gets the offset in force at that instant, from the zone's own data.
        {"Europe/Berlin", 1'711'846'799, "2024-03-31T01:59:59+01:00"},
        {"Europe/Berlin", 1'711'846'800, "2024-03-31T03:00:00+02:00"},
        {"Europe/Berlin", 1'729'990'799, "2024-10-27T02:59:59+02:00"},
        {"Europe/Berlin", 1'729'990'800, "2024-10-27T02:00:00+01:00"},
        {"Australia/Lord_Howe", 1'712'415'599, "2024-04-07T01:59:59+11:00"},
        {"Australia/Lord_Howe", 1'712'415'600, "2024-04-07T01:30:00+10:30"},
        {"America/St_Johns", 1'700'000'000, "2023-11-14T18:43:20-03:30"},
        {"Africa/Monrovia", 0, "1969-12-31T23:16:00-00:44"},
        {"Africa/Monrovia", 63'593'070, "1972-01-07T00:44:30Z"},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so the earlier zone is back before the next case sets
        // its own.
        LocalZone zone{c.zone};
        auto text = local_time_text(c.seconds);
        ASSERT_TRUE(text.has_value()) << c.zone << ' ' << c.seconds;
        EXPECT_EQ(*text, c.expected) << c.zone << ' ' << c.seconds;
    }
}

struct FailureCase {
    const char* zone;
    std::uint64_t seconds;
    TimeTextFailure expected;
};

TEST(LocalTimeText, RefusesSecondsBeyondTheCalendarOrTheIntegerRange) {
    // These are the first seconds past the limits above: for CET-1, 3599 seconds before the UTC
    // limit is already midnight of the year 10000 there.
    const FailureCase cases[] = {
        {"UTC", kLastUtcSecondOf9999 + 1, TimeTextFailure::BeyondCalendar},
        {"CET-1", kLastUtcSecondOf9999 - 3599, TimeTextFailure::BeyondCalendar},
        {"EST5", kLastUtcSecondOf9999 + 5 * 3600 + 1, TimeTextFailure::BeyondCalendar},
        {"UTC", k2Pow63 - 1, TimeTextFailure::BeyondCalendar},
        {"UTC", k2Pow63, TimeTextFailure::BeyondIntegerRange},
        {"UTC", std::numeric_limits<std::uint64_t>::max(), TimeTextFailure::BeyondIntegerRange},
    };
    for (const auto& c : cases) {
        LocalZone zone{c.zone};
        auto text = local_time_text(c.seconds);
        // The text is read only when the assertion fails, which is just when there is one.
        ASSERT_FALSE(text.has_value()) << c.zone << ' ' << c.seconds << " gave " << *text;
        EXPECT_EQ(text.error(), c.expected) << c.zone << ' ' << c.seconds;
    }
}

}  // namespace
}  // namespace admin_cli
