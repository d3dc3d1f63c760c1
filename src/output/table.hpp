#pragma once
// Plain text tables: a header line, a rule line, then the rows, every cell padded to its
// column's display width.

#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

using TableRow = std::vector<std::string>;

// Renders the whole table in memory. Cells may hold line feeds: such a row spans as many lines
// as its tallest cell. Control characters and invalid UTF-8 in cells are shown as U+FFFD.
// Throws CoreError (Failed) when a row's cell count differs from the header's.
std::string render_table(const std::vector<std::string_view>& headers,
                         const std::vector<TableRow>& rows);

}  // namespace admin_cli
