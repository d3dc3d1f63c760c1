#pragma once
// A guard run before the TOML reader. The reader bounds the nesting of arrays and inline tables
// (256), but not that of tables: every part of a table header or dotted key is a level, and a
// multi-line array of inline tables each holding a long dotted key adds thousands of levels per
// line. Building the tree and tearing it down both recurse once per level, so a deep enough
// document overflows the stack.
//
// Measured on the default 8 MiB stack with `config check` and the guard switched off (December
// 2026, toml++ 3.3.0, g++ 12): a RelWithDebInfo build survives 130,000 levels and crashes at
// 131,000, alike for one dotted key, a header with a key under it, and arrays of inline tables
// with 4,999-part keys over lines; the Debug build with ASan and UBSan overflows at 17,500
// (survives 17,300), in the parser's walk that ends every node's source region. 1,000 levels
// leave a margin of 17 under the sanitizers and 130 in the release build, and lie far beyond
// any real file (app settings stop at 256 anyway). A header whose parts each name the last table
// of an array of tables ("[[a]]", "[[a.b]]", ...) nests up to twice its count, one array and one
// table per part; telling those apart would mean tracking every table's name, and the margin
// covers the factor of two.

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
