// The time span and its nanosecond arithmetic at the edges of its range.
#include "core/time_span.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace admin_cli {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(TimeSpan, CarriesWholeSecondsOutOfNanoseconds) {
    EXPECT_EQ(span_of(1, 2'500'000'000), (TimeSpan{3, 500'000'000}));
    // The widest nanosecond count alone must split without loss: the quotient becomes the seconds,
    // and the remainder stays below one second and so fits 32 bits.
    EXPECT_EQ(span_of(0, kMax), (TimeSpan{kMax / kNanosPerSecond, static_cast<std::uint32_t>(kMax % kNanosPerSecond)}));
    EXPECT_EQ(span_of(kMax, 999'999'999), (TimeSpan{kMax, 999'999'999}));
    EXPECT_EQ(span_of(kMax, 1'000'000'000), std::nullopt);
    // The carry may land exactly on kMax; only a step beyond it, as in the line above, yields
    // nullopt.
    EXPECT_EQ(span_of(kMax - 1, 1'000'000'000), (TimeSpan{kMax, 0}));
}

TEST(TimeSpan, NanosecondsBothWays) {
    // The largest span is 2^64 * 10^9 - 1 ns, far over 64 bits, hence the separate wide form.
    EXPECT_EQ(span_of_nanoseconds(kMaxSpanNanos), (TimeSpan{kMax, 999'999'999}));
    EXPECT_EQ(wide_nanoseconds(TimeSpan{kMax, 999'999'999}), kMaxSpanNanos);
    EXPECT_EQ(span_of_nanoseconds(1'500'000'001), (TimeSpan{1, 500'000'001}));
    EXPECT_EQ(nanoseconds_of(TimeSpan{1, 500'000'001}), 1'500'000'001u);
    // 2^64 - 1 nanoseconds is the last span that fits 64 bits.
    const TimeSpan last = span_of_nanoseconds(kMax);
    EXPECT_EQ(nanoseconds_of(last), kMax);
    // The added nanosecond still leaves a well-formed span, 709,551,616 ns past the second, so it
    // is the 64-bit total that overflows.
    EXPECT_EQ(nanoseconds_of(TimeSpan{last.seconds, last.nanoseconds + 1}), std::nullopt);
    EXPECT_EQ(nanoseconds_of(TimeSpan{kMax, 0}), std::nullopt);
}

}  // namespace
}  // namespace admin_cli
