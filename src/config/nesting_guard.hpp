#pragma once
// A guard run before the TOML reader: table headers and dotted keys nest tables one level per
// '.', and the reader walks that nesting recursively, so a long enough key overflows the stack
// (seen at some hundred thousand levels, some ten thousand in a sanitizer build).

#include <cstddef>
#include <string_view>

namespace admin_cli {

// The most key separators one line may hold. A key or a table header lies on one line, so the
// depth one table can reach is bounded by the separators of two lines (its header and a
// dotted key under it).
inline constexpr std::size_t kMaxKeySeparatorsPerLine = 5'000;

// True when some line holds more than kMaxKeySeparatorsPerLine '.' that separate the parts of
// a table header or a key (inline-table keys included). The '.' inside strings, comments and
// values (floats, times) are not counted, so a long allow list or a row of dots in a comment
// passes. One pass over the text.
bool nests_keys_too_deeply(std::string_view text);

}  // namespace admin_cli
