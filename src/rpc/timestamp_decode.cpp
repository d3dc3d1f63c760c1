/*
 * Turns the accepted spellings of a time stamp into one Duration since the Unix epoch. The
 * scalar's type sets the unit: 5 means five nanoseconds, 5.0 five seconds, and a string is either
 * a count of nanoseconds or an RFC 3339 date and time. A [seconds, nanoseconds] pair goes through
 * TimestampPair, fed element by element and judged at the end. Problems travel as text in the
 * returned value until decode_timestamp, which takes a whole JSON value, throws them with the path
 * in front.
 */
#include "rpc/timestamp_decode.hpp"

#include "core/ascii.hpp"
#include "core/civil_time.hpp"
#include "core/error.hpp"
#include "rpc/json_dom_events.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace admin_cli {
namespace {

using nlohmann::json;

using Decoded = std::expected<Duration, std::string>;

Decoded refused(std::string problem) {
    return std::unexpected(std::move(problem));
}

Decoded from_seconds(double seconds) {
    // 2^64 is exact as a double; anything from there on has no whole-second representation.
    constexpr double kLimit = 18446744073709551616.0;
    // The range is checked before the casts below, since converting a NaN or an out-of-range
    // double to an integer is undefined. NaN needs isfinite(), as both comparisons are false for
    // it.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= kLimit)
        return refused("time stamp in seconds is negative or out of range");
    double whole = std::floor(seconds);
    // 1.5 splits into 1 and 500000000. Rounding can reach a full second: 0.9999999999 gives 0 and
    // 1000000000, which span_of() has to carry.
    auto nanoseconds = static_cast<std::uint64_t>(std::llround((seconds - whole) * 1e9));
    auto stamp = span_of(static_cast<std::uint64_t>(whole), nanoseconds);
    if (!stamp) return refused("time stamp in seconds is out of range");
    return *stamp;
}

// An optional '+', then digits: a count of nanoseconds, though perhaps one past 64 bits.
bool is_digits_text(std::string_view text) {
    // An empty text or a lone '+' is not a count and is tried as a date instead, while "2024" is
    // 2024 nanoseconds, not a year.
    if (text.starts_with('+')) text.remove_prefix(1);
    return !text.empty() && std::ranges::all_of(text, is_ascii_digit);
}

// A cursor over an RFC 3339 date-time: YYYY-MM-DD(T|t| )hh:mm:ss[.frac](Z|z|+hh:mm|-hh:mm).
class DateTimeText {
  public:
    explicit DateTimeText(std::string_view text) : text_(text) {}

    // Works once per object, because pos_ only moves forward. The shape is read first and the
    // ranges are checked after it.
    std::optional<Duration> parse() {
        auto year = number(4);
        if (!year || !literal("-")) return std::nullopt;
        auto month = number(2);
        if (!month || !literal("-")) return std::nullopt;
        auto day = number(2);
        if (!day || !one_of("Tt ")) return std::nullopt;
        auto hour = number(2);
        if (!hour || !literal(":")) return std::nullopt;
        auto minute = number(2);
        if (!minute || !literal(":")) return std::nullopt;
        auto second = number(2);
        if (!second) return std::nullopt;
        std::uint32_t nanoseconds = 0;
        if (literal(".")) {
            auto fraction = fraction_nanoseconds();
            if (!fraction) return std::nullopt;
            nanoseconds = *fraction;
        }
        // A zone is required, and it must end the text; trailing characters are refused.
        auto offset = offset_seconds();
        if (!offset || pos_ != text_.size()) return std::nullopt;

        const auto days =
            days_since_epoch({static_cast<int>(*year), static_cast<unsigned>(*month), static_cast<unsigned>(*day)});
        if (!days || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
        // The offset is how far local time runs ahead of UTC, so it is subtracted:
        // 1970-01-01T01:30:00+01:00 gives 5400 - 3600 = 1800.
        std::int64_t seconds = *days * 86400 + *hour * 3600 + *minute * 60 + *second - *offset;
        // Tested after the offset, since that can move a 1970 date before the epoch:
        // 00:30:00+01:00 on the first day gives -1800. The flag lets from_text() tell this from a
        // malformed text.
        if (seconds < 0) {
            before_epoch_ = true;
            return std::nullopt;
        }
        return Duration{static_cast<std::uint64_t>(seconds), nanoseconds};
    }

    bool before_epoch() const { return before_epoch_; }

  private:
    std::optional<std::int64_t> number(std::size_t width) {
        // pos_ never passes the end of the text, so the subtraction cannot wrap. Nothing is
        // consumed unless all `width` digits are there.
        if (text_.size() - pos_ < width) return std::nullopt;
        std::int64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            char c = text_[pos_ + i];
            if (!is_ascii_digit(c)) return std::nullopt;
            value = value * 10 + (c - '0');
        }
        pos_ += width;
        return value;
    }
    bool literal(std::string_view expected) {
        if (!text_.substr(pos_).starts_with(expected)) return false;
        pos_ += expected.size();
        return true;
    }
    bool one_of(std::string_view choices) {
        if (pos_ >= text_.size() || choices.find(text_[pos_]) == std::string_view::npos) return false;
        ++pos_;
        return true;
    }
    // Digits beyond the ninth are below a nanosecond and are dropped.
    std::optional<std::uint32_t> fraction_nanoseconds() {
        // ".25" reads as 25 with two digits, and seven more zeros make it 250000000. At most nine
        // digits are kept, which fits 32 bits.
        std::uint32_t value = 0;
        std::size_t count = 0;
        while (pos_ < text_.size() && is_ascii_digit(text_[pos_])) {
            if (count < 9) value = value * 10 + static_cast<std::uint32_t>(text_[pos_] - '0');
            ++count;
            ++pos_;
        }
        if (count == 0) return std::nullopt;
        for (std::size_t i = count; i < 9; ++i) value *= 10;
        return value;
    }
    // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
    std::optional<std::int64_t> offset_seconds() {
        if (one_of("Zz")) return 0;
        if (pos_ >= text_.size() || (text_[pos_] != '+' && text_[pos_] != '-')) return std::nullopt;
        std::int64_t sign = text_[pos_] == '-' ? -1 : 1;
        ++pos_;
        auto hours = number(2);
        if (!hours || !literal(":")) return std::nullopt;
        auto minutes = number(2);
        if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
        return sign * (*hours * 3600 + *minutes * 60);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool before_epoch_ = false;
};

Decoded from_text(std::string_view text) {
    if (is_digits_text(text)) {
        const auto nanoseconds = parse_decimal<std::uint64_t>(text);
        if (!nanoseconds) return refused("time stamp in nanoseconds does not fit into 64 bits");
        return span_of_nanoseconds(*nanoseconds);
    }
    DateTimeText date_time{text};
    // before_epoch() has a meaning only after parse() has run and returned nothing.
    if (auto stamp = date_time.parse()) return *stamp;
    if (date_time.before_epoch()) return refused("date and time lies before 1970-01-01T00:00:00Z");
    return refused("expected an RFC 3339 date and time such as 2024-01-31T12:00:00Z");
}

}  // namespace

// Both types are accepted because a json value built in code from a signed int is stored as
// Integer even when it is not negative.
bool is_non_negative_integer(const JsonScalar& value) {
    return value.type == JsonScalar::Type::Unsigned || (value.type == JsonScalar::Type::Integer && value.integer >= 0);
}

// Call it only when is_non_negative_integer() holds; an Integer of -1 would wrap to the largest
// 64-bit value.
std::uint64_t non_negative_value(const JsonScalar& value) {
    return value.type == JsonScalar::Type::Unsigned ? value.unsigned_integer
                                                    : static_cast<std::uint64_t>(value.integer);
}

std::expected<Duration, std::string> timestamp_from_scalar(const JsonScalar& value) {
    switch (value.type) {
    case JsonScalar::Type::Unsigned:
        return span_of_nanoseconds(value.unsigned_integer);
    case JsonScalar::Type::Integer:
        if (value.integer < 0) return refused("time stamp must not be negative");
        return span_of_nanoseconds(static_cast<std::uint64_t>(value.integer));
    case JsonScalar::Type::Float:
        return from_seconds(value.floating);
    case JsonScalar::Type::String:
        return from_text(*value.text);
    default:
        return refused("expected a time stamp, found " + std::string(type_name(value)));
    }
}

// A null pointer stands for a nested array or object. Elements past the second are only counted,
// which keeps the index within values_ and still lets finish() see the wrong length.
void TimestampPair::element(const JsonScalar* value) {
    if (count_ < 2) {
        if (value != nullptr && is_non_negative_integer(*value)) {
            values_[count_] = non_negative_value(*value);
        } else {
            integers_ = false;
        }
    }
    ++count_;
}

// The length is judged first, so [1, "x", 3] is reported for its size. Once both checks pass, the
// two values have been stored.
std::expected<Duration, std::string> TimestampPair::finish() const {
    if (count_ != 2) return refused("expected [seconds, nanoseconds] with exactly two elements");
    if (!integers_) return refused("expected [seconds, nanoseconds] as two non-negative integers");
    // Nanoseconds may exceed a second as long as they fit 32 bits: [1, 1500000000] carries into 2
    // seconds and 500000000 nanoseconds.
    if (values_[1] > std::numeric_limits<std::uint32_t>::max()) return refused("nanoseconds do not fit into 32 bits");
    auto stamp = span_of(values_[0], values_[1]);
    if (!stamp) return refused("seconds overflow when the nanoseconds carry into them");
    return *stamp;
}

Duration decode_timestamp(const nlohmann::json& value, std::string_view path) {
    Decoded stamp;
    // Passed to scalar_of() for each value, and declared out here so that it outlives the scalars
    // made with it.
    std::string text;
    if (value.is_array()) {
        TimestampPair pair;
        for (const auto& element : value) {
            JsonScalar scalar = scalar_of(element, text);
            // Structured elements are passed as null, so [[1], 2] fails as not being two integers.
            // An empty array never gets here and fails in finish() on its count.
            pair.element(element.is_structured() ? nullptr : &scalar);
        }
        stamp = pair.finish();
    } else if (value.is_object()) {
        stamp = refused("expected a time stamp, found object");
    } else {
        stamp = timestamp_from_scalar(scalar_of(value, text));
    }
    if (!stamp) throw CoreError::invalid_data(std::string(path) + ": " + stamp.error());
    return *stamp;
}

}  // namespace admin_cli
