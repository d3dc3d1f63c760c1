#pragma once
// The duration reader: a time span written as whole seconds, fractional seconds or a
// human-readable text such as "1m 30s".

#include "core/duration.hpp"

#include "config/toml.hpp"

#include <string>
#include <string_view>

namespace admin_cli {

// Integer seconds, a number of seconds, or a duration text; throws InvalidData otherwise.
Duration read_duration(const toml::node& value);

// Seconds as a float, rounded to the nearest nanosecond. Negative, non-finite and
// out-of-range values are refused with InvalidData.
Duration duration_from_seconds(double seconds);

// Exact seconds with an "s": "10s", "2.5s", "0.000000001s".
std::string exact_seconds_text(const Duration& duration);

// "0" or one or more parts of a number and a unit ("1h30m", "1.5 h", "250 ms").
Duration parse_duration_text(std::string_view text);

}  // namespace admin_cli
