/*
 * Renders a Duration with integer arithmetic alone, so no digit is lost to rounding.
 */
#include "core/duration.hpp"

namespace admin_cli {

std::string decimal_seconds(Duration span) {
    std::string text = std::to_string(span.seconds);
    if (span.nanoseconds != 0) {
        // The added 10^9 preserves leading zeros: 5,000,000 becomes 1005000000, cut to 005000000,
        // then trimmed to 005.
        std::string fraction = std::to_string(kNanosPerSecond + span.nanoseconds).substr(1);
        while (fraction.ends_with('0')) fraction.pop_back();
        text += '.' + fraction;
    }
    return text;
}

}  // namespace admin_cli
