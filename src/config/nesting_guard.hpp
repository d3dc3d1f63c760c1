#pragma once
// A guard run before the TOML reader. The reader bounds the nesting of arrays and inline tables
// (256), but not that of tables: every part of a table header or dotted key is a level, and a
// multi-line array of inline tables each holding a long dotted key adds thousands of levels per
// line. Building the tree and tearing it down both recurse once per level, so a deep enough
// document overflows the stack.
//
// MEASUREMENT

#include <cstddef>
#include <string_view>

namespace admin_cli {

// The deepest level a document may reach; the root table is level 0.
inline constexpr std::size_t kMaxNestingDepth = 1000;

// True when the tree the reader would build from `text` holds something deeper than
// kMaxNestingDepth: tables nested by headers and dotted keys (inline tables' keys included),
// arrays and inline tables, followed across lines as the reader follows them. Brackets and '.'
// in strings, comments and values (floats, times) build nothing and are not counted, so a long
// allow list or a comment full of brackets passes. One pass over the text; what the reader would
// refuse as a syntax error may be counted either way.
bool nests_too_deeply(std::string_view text);

}  // namespace admin_cli
