#pragma once
// Unicode character classes over UTF-8 text, for the value readers that must treat white space
// and numeric characters the way the gateway does.

#include <cstdint>
#include <string_view>

namespace admin_cli {

bool is_valid_utf8(std::string_view text);

// The White_Space property: the space separators plus the line and paragraph separators and
// the ASCII and Latin-1 control characters that act as blanks. False for -1 (an invalid byte).
bool is_unicode_whitespace(std::int32_t cp);

// Decimal digits and every other character of the Unicode number categories (Nd, Nl, No).
bool is_unicode_numeric(std::int32_t cp);

// `text` without leading and trailing Unicode white space.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace admin_cli
