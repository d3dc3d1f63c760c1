#pragma once
// Reads a time stamp from any of the JSON forms the gateway may use.

#include "rpc/records.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

namespace admin_cli {

// Accepts a non-negative integer (nanoseconds), a number with a fraction or exponent
// (seconds), a string of digits with an optional leading "+" (nanoseconds), any other string
// as an RFC 3339 date-time not before the epoch, and [seconds, nanoseconds] with the
// nanoseconds carried into the seconds. Anything else throws CoreError::invalid_data with a
// message that starts with `path`.
Timestamp decode_timestamp(const nlohmann::json& value, std::string_view path);

}  // namespace admin_cli
