/*
 * Turns epoch seconds into RFC 3339 text of fixed layout. Both writers check the range first, then
 * share one routine that shifts the seconds by the zone offset, splits them into date and clock
 * and puts the digits into the caller's buffer. For local time the C library supplies just the
 * offset. No terminating zero is written, so callers must use the returned length.
 */
#include "output/time_text.hpp"

#include "core/civil_time.hpp"

#include <ctime>
#include <limits>

namespace admin_cli {
namespace {

// 9999-12-31T23:59:59Z, plus a margin wider than any zone offset; later seconds are refused
// before they reach the C library.
constexpr std::uint64_t kLastUtcSecond = 253'402'300'799;
// At -05:00 the local date stays in 9999 for five hours past the last UTC second, so such seconds
// must get through to the exact year check made after the shift.
constexpr std::uint64_t kOffsetMargin = 2 * 86'400;
constexpr int kLastYear = 9999;

// Needs a value below 100: 7 gives "07", but 100 would put a non-digit first.
char* two_digits(char* out, unsigned value) {
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

// The text of `seconds` as a clock `offset_minutes` east of UTC shows it.
std::expected<std::size_t, TimeTextFailure> write_clock_text(std::uint64_t seconds, std::int64_t offset_minutes,
                                                             char* out) {
    // Shifting before the split lets the date roll over: 23:30 at +60 minutes becomes 00:30 on the
    // next day.
    const CivilTime clock = civil_time_of(static_cast<std::int64_t>(seconds) + offset_minutes * 60);
    const CivilDate& date = clock.date;
    if (date.year > kLastYear) return std::unexpected(TimeTextFailure::BeyondCalendar);

    char* p = out;
    const auto year = static_cast<unsigned>(date.year);  // 1969 at the earliest
    p = two_digits(p, year / 100);
    p = two_digits(p, year % 100);
    *p++ = '-';
    p = two_digits(p, date.month);
    *p++ = '-';
    p = two_digits(p, date.day);
    *p++ = 'T';
    p = two_digits(p, clock.hour);
    *p++ = ':';
    p = two_digits(p, clock.minute);
    *p++ = ':';
    p = two_digits(p, clock.second);
    if (offset_minutes == 0) {
        *p++ = 'Z';
    } else {
        // The sign comes off before dividing, so -210 gives 3 and 30, written "-03:30".
        const auto magnitude = static_cast<unsigned>(offset_minutes < 0 ? -offset_minutes : offset_minutes);
        *p++ = offset_minutes < 0 ? '-' : '+';
        p = two_digits(p, magnitude / 60);
        *p++ = ':';
        p = two_digits(p, magnitude % 60);
    }
    return static_cast<std::size_t>(p - out);
}

}  // namespace

std::string_view failure_reason(TimeTextFailure failure) {
    switch (failure) {
    case TimeTextFailure::BeyondIntegerRange:
        return "timestamp number conversion failed: out of range integral type conversion attempted";
    case TimeTextFailure::BeyondCalendar:
        return "timestamp conversion failed";
    }
    return "timestamp conversion failed";
}

std::expected<std::size_t, TimeTextFailure> write_local_time_text(std::uint64_t seconds, char* out) {
    // Must come before the calendar check, which would also catch these values and report the
    // wrong reason.
    if (seconds > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::unexpected(TimeTextFailure::BeyondIntegerRange);
    }
    if (seconds > kLastUtcSecond + kOffsetMargin) return std::unexpected(TimeTextFailure::BeyondCalendar);

    // localtime_r need not read TZ itself; once is enough for a run.
    static const bool zone_read = (tzset(), true);
    (void)zone_read;

    const auto instant = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) return std::unexpected(TimeTextFailure::BeyondCalendar);
    // Division cuts toward zero: 1172 seconds east becomes 19 minutes, and 30 seconds becomes 0,
    // written as "Z".
    const std::int64_t offset_minutes = local.tm_gmtoff / 60;

    // The clock time is computed from the whole-minute offset, not taken from `local`.
    return write_clock_text(seconds, offset_minutes, out);
}

std::expected<std::size_t, TimeTextFailure> write_utc_time_text(std::uint64_t seconds, char* out) {
    if (seconds > kLastUtcSecond) return std::unexpected(TimeTextFailure::BeyondCalendar);
    return write_clock_text(seconds, 0, out);
}

std::expected<std::string, TimeTextFailure> local_time_text(std::uint64_t seconds) {
    char text[kMaxTimeTextLength];
    auto length = write_local_time_text(seconds, text);
    if (!length) return std::unexpected(length.error());
    return std::string(text, *length);
}

}  // namespace admin_cli
