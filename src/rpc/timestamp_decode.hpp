#pragma once
// Reads a time stamp from any of the JSON forms the gateway may use: a non-negative integer
// (nanoseconds), a number with a fraction or exponent (seconds), a string of digits with an
// optional leading "+" (nanoseconds), any other string as an RFC 3339 date-time not before the
// epoch, and [seconds, nanoseconds] with the nanoseconds carried into the seconds.

#include "rpc/json_events.hpp"
#include "rpc/records.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace admin_cli {

// The stamp a scalar value stands for, or the problem with it (a message without the path).
std::expected<Duration, std::string> timestamp_from_scalar(const JsonScalar& value);

// Collects the [seconds, nanoseconds] form element by element.
class TimestampPair {
  public:
    // One element; nullptr for an element that is an object or array.
    void element(const JsonScalar* value);
    std::expected<Duration, std::string> finish() const;

  private:
    std::size_t count_ = 0;
    bool integers_ = true;  // both elements so far are non-negative integers
    std::uint64_t values_[2] = {0, 0};
};

// The same for a whole value. Anything refused throws CoreError::invalid_data with a message
// that starts with `path`.
Duration decode_timestamp(const nlohmann::json& value, std::string_view path);

// Whether a scalar is a JSON integer of at least zero, and its value.
bool is_non_negative_integer(const JsonScalar& value);
std::uint64_t non_negative_value(const JsonScalar& value);

}  // namespace admin_cli
