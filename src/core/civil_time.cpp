/*
 * Converts between second counts and calendar dates, and reads the system clock. utc_time_text
 * only formats what civil_time_of yields, so both follow one calculation.
 */
#include "core/civil_time.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace admin_cli {

CivilTime civil_time_of(std::int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds instant{std::chrono::seconds{seconds}};
    // floor rounds towards the past, where a plain cast would round towards zero: -1 second gives
    // the day before the epoch and 23:59:59, so the clock part is never negative.
    const sys_days day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss clock{instant - day};
    return {{static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())},
            weekday{day}.c_encoding(),
            static_cast<unsigned>(clock.hours().count()),
            static_cast<unsigned>(clock.minutes().count()),
            static_cast<unsigned>(clock.seconds().count())};
}

std::optional<std::int64_t> days_since_epoch(CivilDate date) {
    using namespace std::chrono;
    const year_month_day civil{year{date.year}, month{date.month}, day{date.day}};
    if (!civil.ok()) return std::nullopt;
    return sys_days{civil}.time_since_epoch().count();
}

std::string utc_time_text(std::uint64_t seconds) {
    // The cap keeps the year to four digits, and it comes before the cast so that a huge unsigned
    // count cannot turn negative.
    const CivilTime time = civil_time_of(static_cast<std::int64_t>(std::min<std::uint64_t>(seconds, 253402300799)));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02u:%02u:%02uZ", time.date.year, time.date.month,
                  time.date.day, time.hour, time.minute, time.second);
    return buffer;
}

Duration now_since_epoch() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A negative count would wrap to an enormous span in the unsigned WideNanos.
    return nanoseconds < 0 ? Duration{} : span_of_nanoseconds(static_cast<WideNanos>(nanoseconds));
}

}  // namespace admin_cli
