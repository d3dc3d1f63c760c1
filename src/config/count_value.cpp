/*
 * Turns a TOML integer or text into a 32-bit count. read_count checks integers itself and passes
 * texts to parse_count_text, which tries a plain decimal first and then splits the text into
 * number and suffix. Failures are thrown as CoreError inside expecting, which is given the
 * accepted form in words.
 */
#include "config/count_value.hpp"

#include "core/ascii.hpp"
#include "core/code_points.hpp"
#include "core/unicode_text.hpp"
#include "core/error.hpp"

#include "config/read_error.hpp"

#include <limits>
#include <optional>
#include <string>

namespace admin_cli {
namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

constexpr std::string_view kCountForm =
    "a count: an integer from 0 to 4294967295, or a text of one such number with an optional k, m or g "
    "(thousand, million, billion) such as \"16k\"";

// Takes the suffix already in lower case. The steps are powers of 1000, so "16k" is 16000, not
// 16384.
std::uint64_t multiplier_of(std::string_view suffix) {
    if (suffix.empty()) return 1;
    if (suffix == "k") return 1'000;
    if (suffix == "m") return 1'000'000;
    if (suffix == "g") return 1'000'000'000;
    throw CoreError::invalid_data("Invalid suffix '" + std::string{suffix} + "' in numeric value");
}

}  // namespace

std::uint32_t parse_count_text(std::string_view written) {
    if (const auto plain = parse_decimal<std::uint32_t>(written)) return *plain;

    const std::string_view trimmed = trim_unicode_whitespace(written);
    std::size_t number_end = 0;
    // The run takes in '.' and non-ASCII numerals as well, so "1.5k" splits into "1.5" and "k" and
    // the error can quote the whole number.
    for (const CodePoint& cp : CodePoints{trimmed}) {
        if (cp.value != '.' && !is_unicode_numeric(cp.value)) break;
        number_end += cp.bytes.size();
    }
    const std::string_view number_part = trimmed.substr(0, number_end);
    const std::string suffix = ascii_lowercase(trimmed.substr(number_end));

    const auto number = parse_digits<std::uint32_t>(number_part);
    if (!number) throw CoreError::invalid_data("Invalid numeric value '" + std::string{number_part} + "'");
    // Cannot wrap in 64 bits: the largest product is 4294967295 * 10^9, about 4.3 * 10^18. "4g"
    // fits the count, "5g" is refused below.
    const std::uint64_t value = std::uint64_t{*number} * multiplier_of(suffix);
    if (value > kMaxCount) {
        throw CoreError::invalid_data("Numeric value '" + std::string{written} + "' is too large");
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t read_count(const toml::node& value) {
    return expecting(kCountForm, [&] {
        if (const auto* integer = value.as_integer()) {
            // An integer out of range falls through to the same throw as a value of another type.
            if (integer->get() >= 0 && static_cast<std::uint64_t>(integer->get()) <= kMaxCount) {
                return static_cast<std::uint32_t>(integer->get());
            }
        } else if (const auto* text = value.as_string()) {
            return parse_count_text(text->get());
        }
        throw CoreError::invalid_data("data did not match any variant of untagged enum NumericVariant");
    });
}

}  // namespace admin_cli
