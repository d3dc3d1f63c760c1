/*
 * Works out the pause before a refused request is sent again. overload_delay follows the wait the
 * gateway names and turns to the randomised back-off only when that field gives none.
 * retry_after_delay and backoff_delay get the time and the random share as arguments, so they read
 * no clock and draw no number themselves.
 */
#include "cli/overload_wait.hpp"

#include "admin/http_date.hpp"
#include "core/ascii.hpp"

#include <algorithm>
#include <cstdint>
#include <random>

namespace admin_cli {
namespace {

using std::chrono::milliseconds;

double random_share() {
    // One generator per thread, seeded at its first use there, so concurrent callers need no lock.
    thread_local std::minstd_rand generator{std::random_device{}()};
    return std::uniform_real_distribution<double>{0.0, 1.0}(generator);
}

}  // namespace

std::optional<milliseconds> retry_after_delay(std::string_view field, std::chrono::system_clock::time_point now) {
    if (field.empty()) return std::nullopt;
    if (std::ranges::all_of(field, is_ascii_digit)) {
        // Anything beyond a day is refused as too long all the same, even beyond 64 bits.
        constexpr std::uint64_t day = 86'400;
        const auto seconds = parse_decimal<std::uint64_t>(field);
        // The cap comes before the multiplication, which therefore cannot overflow: "120" gives
        // 120000 ms, and a number too large to parse counts as one day.
        return milliseconds{std::min(seconds.value_or(day), day) * 1000};
    }
    const auto date = parse_http_date(field);
    if (!date) return std::nullopt;
    if (*date <= now) return milliseconds{0};
    // Rounded up, since a fraction of a millisecond cut off would end the wait before the date.
    return std::chrono::ceil<milliseconds>(*date - now);
}

milliseconds backoff_delay(int failed_tries, double share) {
    constexpr milliseconds first{500};
    constexpr milliseconds longest{8000};
    // Tries 1 to 5 give 0 to 4 doublings, 500 ms to 8000 ms; the clamp also keeps the shift in
    // range for other counts.
    const int doublings = std::clamp(failed_tries - 1, 0, 4);
    const milliseconds full = std::min(longest, first * (1 << doublings));
    // After 3 refusals full is 2000 ms; a share of 0.5 then gives 1000 + 500 = 1500 ms.
    return full / 2 + milliseconds{static_cast<long long>(static_cast<double>(full.count() / 2) * share)};
}

milliseconds overload_delay(const GatewayOverloaded& refusal, int failed_tries,
                            std::chrono::system_clock::time_point now) {
    const auto asked = retry_after_delay(refusal.retry_after(), now);
    if (!asked) return backoff_delay(failed_tries, random_share());
    if (*asked > kLongestOverloadWait) {
        // Rounded up so that 60.5 s is reported as 61, not as a wait equal to the limit.
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(*asked).count();
        throw CoreError::failed("the gateway is overloaded and asks to wait " + std::to_string(seconds) + " s before " +
                                refusal.method() + " is sent again, longer than the " +
                                std::to_string(kLongestOverloadWait.count()) + " s a run waits; run it again later");
    }
    return *asked;
}

}  // namespace admin_cli
