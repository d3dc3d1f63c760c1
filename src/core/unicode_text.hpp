#pragma once
// Code-point level helpers over UTF-8 text, for the value readers that must treat Unicode
// white space and numeric characters the way the gateway does.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace admin_cli {

// One decoded code point and the number of bytes it took.
struct CodePoint {
    std::int32_t value;
    std::size_t length;
};

// Decodes the code point starting at `offset`; nullopt at the end or on invalid UTF-8.
std::optional<CodePoint> code_point_at(std::string_view text, std::size_t offset);

bool is_valid_utf8(std::string_view text);

// The White_Space property: the space separators plus the line and paragraph separators and
// the ASCII and Latin-1 control characters that act as blanks.
bool is_unicode_whitespace(std::int32_t cp);

// Decimal digits and every other character of the Unicode number categories (Nd, Nl, No).
bool is_unicode_numeric(std::int32_t cp);

// `text` without leading and trailing Unicode white space.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace admin_cli
