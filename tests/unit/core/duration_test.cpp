// The time span and its nanosecond arithmetic at the edges of its range.
#include "core/duration.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace admin_cli {
namespace {

// Both ends of the range meet here: a span whose seconds equal kMax has no room for one more
// carry.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(Duration, CarriesWholeSecondsOutOfNanoseconds) {
    // 2,500,000,000 ns hold two whole seconds, so 1 + 2 gives 3 and 500,000,000 ns stay behind.
    EXPECT_EQ(span_of(1, 2'500'000'000), (Duration{3, 500'000'000}));
    EXPECT_EQ(span_of(0, kMax), (Duration{kMax / kNanosPerSecond, static_cast<std::uint32_t>(kMax % kNanosPerSecond)}));
    // One nanosecond short of a second carries nothing, so even kMax seconds still fit; the next
    // line carries one and gets nullopt instead of wrapping to zero.
    EXPECT_EQ(span_of(kMax, 999'999'999), (Duration{kMax, 999'999'999}));
    EXPECT_EQ(span_of(kMax, 1'000'000'000), std::nullopt);
    EXPECT_EQ(span_of(kMax - 1, 1'000'000'000), (Duration{kMax, 0}));
}

TEST(Duration, NanosecondsBothWays) {
    EXPECT_EQ(span_of_nanoseconds(kMaxSpanNanos), (Duration{kMax, 999'999'999}));
    EXPECT_EQ(wide_nanoseconds(Duration{kMax, 999'999'999}), kMaxSpanNanos);
    EXPECT_EQ(span_of_nanoseconds(1'500'000'001), (Duration{1, 500'000'001}));
    EXPECT_EQ(nanoseconds_of(Duration{1, 500'000'001}), 1'500'000'001u);
    // 2^64 - 1 nanoseconds is the last span that fits 64 bits.
    const Duration last = span_of_nanoseconds(kMax);
    EXPECT_EQ(nanoseconds_of(last), kMax);
    // `last` is 18,446,744,073 s and 709,551,615 ns, so one more nanosecond makes 2^64.
    EXPECT_EQ(nanoseconds_of(Duration{last.seconds, last.nanoseconds + 1}), std::nullopt);
    EXPECT_EQ(nanoseconds_of(Duration{kMax, 0}), std::nullopt);
}

}  // namespace
}  // namespace admin_cli
