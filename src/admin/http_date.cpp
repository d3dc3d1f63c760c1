#include "admin/http_date.hpp"

#include "core/civil_time.hpp"
#include "core/error.hpp"

#include <cstdio>

namespace admin_cli {

std::string format_http_date(std::chrono::system_clock::time_point time) {
    static constexpr const char* day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    // The clock's nanosecond ticks end in 2262, so only the lower bound can be crossed.
    if (seconds < 0) throw CoreError::failed("The system time cannot be written as an HTTP date");
    const CivilTime civil = civil_time_of(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02u:%02u:%02u GMT", day_names[civil.weekday], civil.date.day,
                  month_names[civil.date.month - 1], civil.date.year, civil.hour, civil.minute, civil.second);
    return text;
}

}  // namespace admin_cli
