#pragma once
// Time stamps as RFC 3339 text in the machine's local time zone (TZ is honoured).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace admin_cli {

enum class TimeTextFailure {
    // The seconds do not fit a signed 64-bit time value (2^63 or more).
    BeyondIntegerRange,
    // The local date would lie after the year 9999, which RFC 3339 cannot write.
    BeyondCalendar,
};

// The reason as shown after "Invalid expiration time: ".
std::string_view failure_reason(TimeTextFailure failure);

// Longest text: "9999-12-31T23:59:59+hh:mm".
inline constexpr std::size_t kMaxTimeTextLength = 25;

// Writes the text of `seconds` to `out` (room for kMaxTimeTextLength characters) and returns
// its length. "2024-03-01T12:00:00+01:00", or "...Z" for a zero offset. Whole seconds only; an
// offset with leftover seconds (old local mean times) is cut to whole minutes and the clock time
// shifted to match, so the text still names the exact instant. Every call asks the C library
// for the zone's offset at that instant, so daylight saving and historical offsets are exact.
std::expected<std::size_t, TimeTextFailure> write_local_time_text(std::uint64_t seconds, char* out);

// The same in UTC ("...Z"), for the machine-read formats; also refuses a date after 9999.
std::expected<std::size_t, TimeTextFailure> write_utc_time_text(std::uint64_t seconds, char* out);

// The same as a string.
std::expected<std::string, TimeTextFailure> local_time_text(std::uint64_t seconds);

}  // namespace admin_cli
