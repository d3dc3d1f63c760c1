#include "core/civil_time.hpp"

#include <chrono>

namespace admin_cli {

CivilTime civil_time_of(std::int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds instant{std::chrono::seconds{seconds}};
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

}  // namespace admin_cli
