/*
 * Converts between clock times and date text through fixed English name tables. Parsing is loose
 * at first: fields are scanned, their ranges checked and a time built from them. That time must
 * then format back to the very same text, so the formatter decides which spellings the parser
 * accepts.
 */
#include "admin/http_date.hpp"

#include "core/civil_time.hpp"
#include "core/error.hpp"

#include <cstdio>

namespace admin_cli {
namespace {

constexpr const char* day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string format_http_date(std::chrono::system_clock::time_point time) {
    // Rounds down, not toward zero: half a second before 1970 becomes -1 and is refused, where
    // truncation would give 0.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    // The clock's nanosecond ticks end in 2262, so only the lower bound can be crossed.
    if (seconds < 0) throw CoreError::failed("The system time cannot be written as an HTTP date");
    const CivilTime civil = civil_time_of(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02u:%02u:%02u GMT", day_names[civil.weekday], civil.date.day,
                  month_names[civil.date.month - 1], civil.date.year, civil.hour, civil.minute, civil.second);
    return text;
}

std::optional<std::chrono::system_clock::time_point> parse_http_date(std::string_view text) {
    using namespace std::chrono;
    // Formatting one back is the simplest exact check of every field and of the day name.
    if (text.size() != 29) return std::nullopt;
    const std::string copy{text};
    char month_name[4] = {};
    int year = 0;
    unsigned day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Starts after the five characters of "Sun, "; the day name is left to the comparison below.
    if (std::sscanf(copy.c_str() + 5, "%2u %3s %4d %2d:%2d:%2d", &day, month_name, &year, &hour, &minute, &second) != 6)
        return std::nullopt;
    // Counts from 0, and 12 means that no name matched.
    unsigned month = 0;
    while (month < 12 && std::string_view{month_names[month]} != month_name) ++month;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{month + 1}, std::chrono::day{day}};
    if (month == 12 || !date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const system_clock::time_point time = sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
    try {
        // Also stops what the range checks let through, such as an hour scanned as -1 or the wrong
        // day name.
        if (format_http_date(time) != text) return std::nullopt;
    } catch (const CoreError&) {
        // A date before 1970 makes the formatter throw, which here means only that the text is
        // refused.
        return std::nullopt;
    }
    return time;
}

}  // namespace admin_cli
