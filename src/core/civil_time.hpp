#pragma once
// The proleptic Gregorian calendar, through std::chrono: the one place where a count of seconds
// since 1970-01-01T00:00:00 becomes a date and a clock time, and a date becomes a day count.

#include "core/duration.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace admin_cli {

struct CivilDate {
    int year = 1970;
    unsigned month = 1;  // 1 to 12
    unsigned day = 1;    // 1 to 31
};

struct CivilTime {
    CivilDate date;
    unsigned weekday = 4;  // 0 (Sunday) to 6
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
};

// The date and clock time `seconds` after the epoch (before it when negative). The year must
// stay within std::chrono::year's range (-32767 to 32767).
CivilTime civil_time_of(std::int64_t seconds);

// The days from the epoch to `date`, negative before it; none for a date that does not exist
// (month 13, 30 February).
std::optional<std::int64_t> days_since_epoch(CivilDate date);

// "2026-12-18T03:40:00Z" for `seconds` after the epoch; past 9999-12-31T23:59:59Z, that instant.
std::string utc_time_text(std::uint64_t seconds);

// The system clock's time since the epoch; zero for a clock set before it.
Duration now_since_epoch();

}  // namespace admin_cli
