/*
 * Reads a count that fits 32 bits from a TOML integer or from text such as "10k". read_count takes
 * an integer directly and hands a string to parse_numeric_text, which tries plain digits first and
 * otherwise splits the text into a number and a decimal suffix. Input of another form or beyond
 * the range ends in an exception.
 */
#include "config/numeric_value.hpp"

#include "core/unicode_text.hpp"
#include "core/error.hpp"

#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace admin_cli {
namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

// An unsigned decimal integer in ASCII digits, at most kMaxCount, with an optional '+'.
std::optional<std::uint32_t> parse_plain_count(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end is compared too; "12x"
    // is refused here.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string ascii_lower(std::string_view text) {
    std::string out{text};
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::uint64_t multiplier_of(std::string_view suffix) {
    if (suffix.empty()) return 1;
    if (suffix == "k") return 1'000;
    if (suffix == "m") return 1'000'000;
    if (suffix == "g") return 1'000'000'000;
    throw CoreError::invalid_data("Invalid suffix '" + std::string{suffix} + "' in numeric value");
}

}  // namespace

std::uint32_t parse_numeric_text(std::string_view written) {
    // A plain number that is too large also goes on below, where it fails as an invalid number.
    if (const auto plain = parse_plain_count(written)) return *plain;

    const std::string_view trimmed = trim_unicode_whitespace(written);
    std::size_t number_end = 0;
    while (const auto cp = code_point_at(trimmed, number_end)) {
        // Taking '.' into the number makes "1.5k" fail over the number "1.5" and not over a suffix
        // ".5k".
        if (cp->value != '.' && !is_unicode_numeric(cp->value)) break;
        number_end += cp->length;
    }
    const std::string_view number_part = trimmed.substr(0, number_end);
    const std::string suffix = ascii_lower(trimmed.substr(number_end));

    // The number part has no '+' (it is not numeric), so from_chars sees the same forms.
    std::uint32_t number = 0;
    const auto [end, error] =
        std::from_chars(number_part.data(), number_part.data() + number_part.size(), number);
    if (number_part.empty() || error != std::errc{} || end != number_part.data() + number_part.size()) {
        throw CoreError::invalid_data("Invalid numeric value '" + std::string{number_part} + "'");
    }
    // The product fits 64 bits, being at most about 4.3e18. "4g" passes, while "5g" gives
    // 5,000,000,000 and is refused.
    const std::uint64_t value = std::uint64_t{number} * multiplier_of(suffix);
    if (value > kMaxCount) {
        throw CoreError::invalid_data("Numeric value '" + std::string{written} + "' is too large");
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t read_count(const toml::node& value) {
    if (const auto* integer = value.as_integer()) {
        // The sign is tested before the cast, which would turn a negative into a huge number. An
        // integer out of range falls through to the same error as a wrong type.
        if (integer->get() >= 0 && static_cast<std::uint64_t>(integer->get()) <= kMaxCount) {
            return static_cast<std::uint32_t>(integer->get());
        }
    } else if (const auto* text = value.as_string()) {
        return parse_numeric_text(text->get());
    }
    throw CoreError::invalid_data("data did not match any variant of untagged enum NumericVariant");
}

}  // namespace admin_cli
