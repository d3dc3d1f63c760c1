#pragma once
// ASCII character classes and case folding, and the reader of plain decimal numbers. Locale-free
// on purpose: protocol and configuration texts are compared byte by byte.

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace admin_cli {

constexpr bool is_ascii_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_upper(char c) noexcept {
    return c >= 'A' && c <= 'Z';
}
constexpr bool is_ascii_lower(char c) noexcept {
    return c >= 'a' && c <= 'z';
}
constexpr bool is_ascii_letter(char c) noexcept {
    return is_ascii_upper(c) || is_ascii_lower(c);
}

constexpr char ascii_lower(char c) noexcept {
    return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with the ASCII capitals made small; every other byte as it is.
inline std::string ascii_lowercase(std::string_view text) {
    std::string out{text};
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// One or more ASCII digits and nothing else, as a value of `Number`; none when the text has any
// other character or the value does not fit.
template <std::unsigned_integral Number>
std::optional<Number> parse_digits(std::string_view text) noexcept {
    if (text.empty() || !is_ascii_digit(text.front())) return std::nullopt;
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An optional '+', then one or more ASCII digits, as a value of `Number`; none otherwise.
template <std::unsigned_integral Number>
std::optional<Number> parse_decimal(std::string_view text) noexcept {
    if (text.starts_with('+')) text.remove_prefix(1);
    return parse_digits<Number>(text);
}

}  // namespace admin_cli
