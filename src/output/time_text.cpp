#include "output/time_text.hpp"

#include <cstdio>
#include <ctime>
#include <limits>

namespace admin_cli {
namespace {

// 9999-12-31T23:59:59Z, plus a margin wider than any zone offset; later seconds are refused
// before they reach the C library.
constexpr std::uint64_t kLastUtcSecond = 253'402'300'799;
constexpr std::uint64_t kOffsetMargin = 2 * 86'400;
constexpr int kLastYear = 9999;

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

std::expected<std::string, TimeTextFailure> local_time_text(std::uint64_t seconds) {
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
    const long offset_minutes = local.tm_gmtoff / 60;

    const std::time_t shifted = instant + static_cast<std::time_t>(offset_minutes * 60);
    std::tm clock{};
    if (gmtime_r(&shifted, &clock) == nullptr || clock.tm_year + 1900 > kLastYear) {
        return std::unexpected(TimeTextFailure::BeyondCalendar);
    }

    char text[40];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", clock.tm_year + 1900,
                               clock.tm_mon + 1, clock.tm_mday, clock.tm_hour, clock.tm_min, clock.tm_sec);
    if (offset_minutes == 0) {
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "Z");
    } else {
        const long magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%c%02ld:%02ld",
                      offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    }
    return std::string{text};
}

}  // namespace admin_cli
