#pragma once
// A non-negative time span of whole seconds and nanoseconds: the shape of configured durations
// and of the time stamps (a span since 1970-01-01T00:00:00Z) in gateway replies.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace admin_cli {

inline constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;

// Wide enough for every span in nanoseconds (below 2^94) with room for one more product.
__extension__ typedef unsigned __int128 WideNanos;

struct Duration {
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;  // 0 to 999 999 999

    friend bool operator==(const Duration&, const Duration&) = default;
};

// The longest span, in nanoseconds.
inline constexpr WideNanos kMaxSpanNanos =
    WideNanos{std::numeric_limits<std::uint64_t>::max()} * kNanosPerSecond + (kNanosPerSecond - 1);

// `nanoseconds` must be at most kMaxSpanNanos.
constexpr Duration span_of_nanoseconds(WideNanos nanoseconds) noexcept {
    return {static_cast<std::uint64_t>(nanoseconds / kNanosPerSecond),
            static_cast<std::uint32_t>(nanoseconds % kNanosPerSecond)};
}

// Seconds plus any count of nanoseconds, the whole seconds among them carried over; none when
// the seconds overflow.
constexpr std::optional<Duration> span_of(std::uint64_t seconds, std::uint64_t nanoseconds) noexcept {
    const std::uint64_t carried = nanoseconds / kNanosPerSecond;
    if (seconds > std::numeric_limits<std::uint64_t>::max() - carried) return std::nullopt;
    return Duration{seconds + carried, static_cast<std::uint32_t>(nanoseconds % kNanosPerSecond)};
}

constexpr WideNanos wide_nanoseconds(Duration span) noexcept {
    return WideNanos{span.seconds} * kNanosPerSecond + span.nanoseconds;
}

// The span in nanoseconds when that fits 64 bits.
constexpr std::optional<std::uint64_t> nanoseconds_of(Duration span) noexcept {
    const WideNanos total = wide_nanoseconds(span);
    if (total > std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    return static_cast<std::uint64_t>(total);
}

// The span as an exact decimal number of seconds, without trailing zeros: "10", "2.5",
// "0.000000001". Callers add the unit the way their text writes it.
std::string decimal_seconds(Duration span);

}  // namespace admin_cli
