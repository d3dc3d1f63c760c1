/*
 * Converts TOML integers, floats and texts into a Duration, and a Duration back into text.
 * read_duration picks the path by the node's type: integers become whole seconds, floats go
 * through duration_from_seconds, texts through DurationTextParser. The parser adds up its parts as
 * wide integer nanoseconds and converts to a Duration once at the end. Floats are rounded to the
 * nearest nanosecond, while texts drop what is below one.
 */
#include "config/duration_value.hpp"

#include "core/ascii.hpp"
#include "core/code_points.hpp"
#include "core/unicode_text.hpp"
#include "core/error.hpp"

#include "config/read_error.hpp"
#include "config/toml.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace admin_cli {
namespace {

using Nanos = WideNanos;

constexpr std::string_view kDurationForm =
    "a duration: seconds of 0 or more, or a text of numbers with units such as \"1m 30s\" or \"250ms\"";

// The length is in nanoseconds. A month counts as 2630016 seconds (30.44 days) and a year as
// 31557600 (365.25 days), so "12 months" is 2592 seconds longer than "1y".
struct Unit {
    std::string_view name;
    Nanos length;
};

constexpr Nanos kSecond = kNanosPerSecond;
constexpr Nanos kMaxNanos = kMaxSpanNanos;
// Unit names are case-sensitive: "M" is a month and "m" a minute.
constexpr Unit kUnits[] = {
    {"ns", 1},
    {"nsec", 1},
    {"nanos", 1},
    {"us", 1'000},
    {"\u00b5s", 1'000},
    {"usec", 1'000},
    {"ms", 1'000'000},
    {"msec", 1'000'000},
    {"millis", 1'000'000},
    {"s", kSecond},
    {"sec", kSecond},
    {"secs", kSecond},
    {"second", kSecond},
    {"seconds", kSecond},
    {"m", 60 * kSecond},
    {"min", 60 * kSecond},
    {"mins", 60 * kSecond},
    {"minute", 60 * kSecond},
    {"minutes", 60 * kSecond},
    {"h", 3'600 * kSecond},
    {"hr", 3'600 * kSecond},
    {"hrs", 3'600 * kSecond},
    {"hour", 3'600 * kSecond},
    {"hours", 3'600 * kSecond},
    {"d", 86'400 * kSecond},
    {"day", 86'400 * kSecond},
    {"days", 86'400 * kSecond},
    {"w", 604'800 * kSecond},
    {"wk", 604'800 * kSecond},
    {"wks", 604'800 * kSecond},
    {"week", 604'800 * kSecond},
    {"weeks", 604'800 * kSecond},
    {"M", 2'630'016 * kSecond},
    {"month", 2'630'016 * kSecond},
    {"months", 2'630'016 * kSecond},
    {"y", 31'557'600 * kSecond},
    {"yr", 31'557'600 * kSecond},
    {"yrs", 31'557'600 * kSecond},
    {"year", 31'557'600 * kSecond},
    {"years", 31'557'600 * kSecond},
};

constexpr std::string_view kMicroSign = "\u00b5";

[[noreturn]] void fail_text(std::string_view text, std::string_view reason) {
    throw CoreError::invalid_data("invalid duration '" + std::string{text} + "': " + std::string{reason});
}

// Walks the text part by part; every failure names the offending byte offset.
class DurationTextParser {
  public:
    explicit DurationTextParser(std::string_view text) : text_(text) {}

    Duration parse() {
        // The one number allowed without a unit, and just in this exact spelling: " 0" and "00"
        // fail for lack of one.
        if (text_ == "0") return {};
        skip_whitespace();
        if (at_end()) fail_text(text_, "empty duration");
        Nanos total = 0;
        while (!at_end()) {
            const Nanos part = parse_part();
            // Compared by subtraction, so a sum beyond the limit is never formed.
            if (part > kMaxNanos - total) fail_text(text_, "duration is too large");
            total += part;
            skip_whitespace();
        }
        return span_of_nanoseconds(total);
    }

  private:
    bool at_end() const { return pos_ >= text_.size(); }

    void skip_whitespace() {
        while (!at_end()) {
            const CodePoint cp = first_code_point(text_.substr(pos_));
            if (!is_unicode_whitespace(cp.value)) return;
            pos_ += cp.bytes.size();
        }
    }

    [[noreturn]] void fail_at(std::string_view reason) const {
        fail_text(text_, std::string{reason} + " at offset " + std::to_string(pos_));
    }

    // Reads one number with its unit. The position must not be at the end, which parse() makes
    // sure of. "1.5 h" gives whole 1, fraction 5 and scale 10, so 3600 s + 5 * 3600 s / 10 = 5400
    // s.
    Nanos parse_part() {
        if (!is_ascii_digit(text_[pos_])) {
            if (is_ascii_letter(text_[pos_]) || text_.substr(pos_).starts_with(kMicroSign)) {
                fail_at("unit without a number");
            }
            fail_at("invalid character");
        }
        // The whole part, capped: anything with more than 20 integer digits is out of range anyway.
        Nanos whole = 0;
        bool whole_overflow = false;
        while (!at_end() && is_ascii_digit(text_[pos_])) {
            whole = whole * 10 + static_cast<unsigned>(text_[pos_] - '0');
            // Clamped so that further digits cannot wrap the number; the flag remembers that the
            // true value was larger.
            if (whole > kMaxNanos) whole_overflow = true, whole = kMaxNanos;
            ++pos_;
        }
        // Fraction digits beyond 18 change the result by less than a nanosecond per unit.
        Nanos fraction = 0;
        Nanos fraction_scale = 1;
        if (!at_end() && text_[pos_] == '.') {
            ++pos_;
            const std::size_t digits_begin = pos_;
            while (!at_end() && is_ascii_digit(text_[pos_])) {
                if (pos_ - digits_begin < 18) {
                    fraction = fraction * 10 + static_cast<unsigned>(text_[pos_] - '0');
                    fraction_scale *= 10;
                }
                // Digits past the 18th are still consumed, or parse_unit would stop at them.
                ++pos_;
            }
            if (pos_ == digits_begin) fail_at("missing digits after '.'");
        }
        skip_whitespace();
        const Nanos unit = parse_unit();
        // Tested by division, so whole * unit below cannot pass the limit.
        if (whole_overflow || whole > kMaxNanos / unit) fail_text(text_, "duration is too large");
        // The fraction stays below 10^18 and the longest unit is about 3.2 * 10^16 ns, so their
        // product fits in 128 bits. The division drops the remainder: "1.9ns" is 1 ns.
        const Nanos value = whole * unit + fraction * unit / fraction_scale;
        if (value > kMaxNanos) fail_text(text_, "duration is too large");
        return value;
    }

    // Takes the longest run of letters and micro signs and looks it up whole: in "1h30m" the digit
    // ends the run after "h", but "1hm" fails as unknown unit 'hm'.
    Nanos parse_unit() {
        const std::size_t begin = pos_;
        while (!at_end()) {
            if (is_ascii_letter(text_[pos_])) {
                ++pos_;
            } else if (text_.substr(pos_).starts_with(kMicroSign)) {
                pos_ += kMicroSign.size();
            } else {
                break;
            }
        }
        const std::string_view name = text_.substr(begin, pos_ - begin);
        if (name.empty()) {
            if (at_end()) fail_at("number without a unit");
            fail_at("invalid character");
        }
        for (const Unit& unit : kUnits) {
            if (unit.name == name) return unit.length;
        }
        fail_text(text_, "unknown unit '" + std::string{name} + "'");
    }

    // A view, so the text must outlive the parser.
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// 2.5 shows the steps: fraction 0.625 and exponent 2, so mantissa 5 * 2^50 and shift 51; whole is
// 2, rest is 2^50, and rest * 10^9 / 2^51 gives 500000000 nanoseconds.
Duration duration_from_seconds(double seconds) {
    // Tested first, as NaN makes the comparisons below false and would pass them.
    if (std::isnan(seconds)) throw CoreError::invalid_data("Duration cannot be NaN");
    if (seconds < 0) throw CoreError::invalid_data("Duration cannot be negative");
    // 2^64 seconds and more (infinity included) have no Duration.
    if (seconds >= 0x1p64) throw CoreError::invalid_data("Duration is too large");
    if (seconds == 0) return {};  // negative zero too

    // Exact decomposition: seconds = mantissa * 2^exponent, so the rounding to the nearest
    // nanosecond (ties to even) is done on integers, not on a second, inexact float product.
    int exponent = 0;
    const double fraction = std::frexp(seconds, &exponent);  // seconds = fraction * 2^exponent
    // Exact: fraction is at least 0.5 and below 1, so this is an integer from 2^52 up to but not
    // including 2^53.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent;  // seconds = mantissa / 2^shift
    // From 2^52 seconds up there is no fractional part. The exponent is at most 64 here, so the
    // left shift is at most 11 and the 53 bits stay within 64.
    if (shift <= 0) return {mantissa << -shift, 0};

    // Shifting a 64-bit value by 64 or more is undefined, hence the separate case; values that
    // small have no whole second.
    std::uint64_t whole = shift >= 64 ? 0 : mantissa >> shift;
    const std::uint64_t rest = shift >= 64 ? mantissa : mantissa & ((std::uint64_t{1} << shift) - 1);
    // rest < 2^53 and 10^9 < 2^30, so the product fits in 128 bits.
    const Nanos scaled = Nanos{rest} * kNanosPerSecond;
    Nanos nanos = 0;
    // At a shift of 128 or more the value is below 2^-75 seconds and rounds to zero, and the shift
    // itself would be undefined.
    if (shift < 128) {
        nanos = scaled >> shift;
        const Nanos remainder = scaled & ((Nanos{1} << shift) - 1);
        const Nanos half = Nanos{1} << (shift - 1);
        // A tie goes to the even count: 2^-10 s is 976562.5 ns and becomes 976562.
        if (remainder > half || (remainder == half && (nanos & 1) != 0)) ++nanos;
    }
    // Rounding up can fill a whole second: 0.9999999999 becomes 1 s and 0 ns.
    if (nanos == kNanosPerSecond) {
        nanos = 0;
        if (whole == std::numeric_limits<std::uint64_t>::max()) {
            throw CoreError::invalid_data("Duration is too large");
        }
        ++whole;
    }
    return {whole, static_cast<std::uint32_t>(nanos)};
}

Duration parse_duration_text(std::string_view text) {
    return DurationTextParser{text}.parse();
}

std::string exact_seconds_text(const Duration& duration) {
    return decimal_seconds(duration) + 's';
}

// An integer or float needs no unit, a text does: 90 and "90s" are equal, "90" is refused.
Duration read_duration(const toml::node& value) {
    return expecting(kDurationForm, [&]() -> Duration {
        if (const auto* integer = value.as_integer()) {
            if (integer->get() >= 0) return {static_cast<std::uint64_t>(integer->get()), 0};
            throw CoreError::invalid_data("Duration cannot be negative");
        }
        if (const auto* number = value.as_floating_point()) return duration_from_seconds(number->get());
        if (const auto* text = value.as_string()) return parse_duration_text(text->get());
        throw CoreError::invalid_data("data did not match any variant of untagged enum DurationVariant");
    });
}

}  // namespace admin_cli
