#pragma once
// Plain text tables: a header line, a rule line, then the rows, every cell padded to its
// column's display width.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

// Collects the cells of a table row by row in one text buffer (no allocation per cell), then
// lays the table out in one string of exactly its size. Cells may hold line feeds: such a row
// spans as many lines as its tallest cell. Control characters and invalid UTF-8 in cells are
// shown as U+FFFD.
class TableBuilder {
  public:
    // `expected_rows` and `expected_text` (bytes of all cells) size the buffers up front, which
    // spares the copies of growing them. Without `show_headers` the table has neither the header
    // line nor the rule, and the headers do not widen their columns.
    explicit TableBuilder(std::span<const std::string_view> headers, std::size_t expected_rows = 0,
                          std::size_t expected_text = 0, bool show_headers = true);

    // The next cell's text is appended to this buffer, then the cell is closed.
    std::string& cell_text() { return text_; }
    void close_cell();
    void add_cell(std::string_view text) {
        text_ += text;
        close_cell();
    }

    // Throws CoreError (Failed) when the last row is incomplete.
    std::string render() const;

  private:
    std::size_t columns_;
    bool show_headers_ = true;
    std::string text_;                    // every cell's printable text, back to back
    std::vector<std::uint32_t> lengths_;  // each cell's text length in text_, in order
    std::vector<std::uint32_t> widths_;   // each cell's display width (of its longest line)
    std::vector<std::uint32_t> heights_;  // each row's lines, the header row first
    std::vector<std::size_t> column_widths_;
    std::size_t cell_start_ = 0;  // where the open cell's text begins in text_
};

using TableRow = std::vector<std::string>;

// Renders a whole table from ready cell texts. Throws CoreError (Failed) when a row's cell
// count differs from the header's.
std::string render_table(const std::vector<std::string_view>& headers, const std::vector<TableRow>& rows);

}  // namespace admin_cli
