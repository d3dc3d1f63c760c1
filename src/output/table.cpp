/*
 * Collects cells into one text buffer and lays them out as padded columns. Each closed cell leaves
 * its byte length and display width in parallel vectors and raises its row's height and its
 * column's width as needed. Rendering can therefore start only after the last cell, when the
 * column widths are final; it walks the buffer once, cutting the cells off by their lengths. A
 * cell's row and column are not stored but follow from its number.
 */
#include "output/table.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "core/buffer_pages.hpp"
#include "output/display_text.hpp"

namespace admin_cli {
namespace {

// Cuts the first line off `rest`.
std::string_view take_line(std::string_view& rest) {
    // Without a line feed `end` is npos, and substr then takes all that is left.
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return line;
}

// Plain printable ASCII (and line feeds) needs neither replacement nor width lookup.
struct Scan {
    bool plain = true;
    std::size_t line_feeds = 0;
};

Scan scan(std::string_view text) {
    Scan result;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            ++result.line_feeds;
        } else if (byte < 0x20 || byte >= 0x7F) {
            result.plain = false;
        }
    }
    return result;
}

}  // namespace

// The headers are added as ordinary cells, so they form row 0 and take part in the column widths;
// the extra row in the reserved sizes is for them. At least one header is needed even when they
// are not shown, since a cell's column is a remainder by their number.
TableBuilder::TableBuilder(std::span<const std::string_view> headers, std::size_t expected_rows,
                           std::size_t expected_text, bool show_headers)
    : columns_(headers.size()), show_headers_(show_headers), column_widths_(headers.size(), 0) {
    text_.reserve(expected_text);
    lengths_.reserve((expected_rows + 1) * columns_);
    widths_.reserve((expected_rows + 1) * columns_);
    heights_.reserve(expected_rows + 1);
    prepare_for_filling(text_);
    prepare_for_filling(lengths_);
    prepare_for_filling(widths_);
    if (show_headers_)
        for (auto header : headers) add_cell(header);
}

void TableBuilder::close_cell() {
    const std::size_t start = cell_start_;
    // The line feeds are counted before the replacement and the count is used after it, so
    // printable_text must keep each of them.
    Scan found = scan(std::string_view{text_}.substr(start));
    if (!found.plain) {
        std::string shown = printable_text(std::string_view{text_}.substr(start));
        text_.resize(start);
        text_ += shown;
    }
    std::string_view cell = std::string_view{text_}.substr(start);
    std::size_t width = 0;
    if (found.line_feeds == 0) {
        width = found.plain ? cell.size() : display_width(cell);
    } else {
        // Two line feeds make three lines, hence the <=. The cell is as wide as its widest line:
        // "a\nbcd" has width 3. take_line uses up `cell`, so the length stored below is taken from
        // text_ instead.
        for (std::size_t line = 0; line <= found.line_feeds; ++line)
            width = std::max(width, display_width(take_line(cell)));
    }
    // A cell is part of one gateway reply, which the transport caps far below 4 GiB.
    if (text_.size() - start > UINT32_MAX) throw CoreError::failed("table cell too large");
    // The number of cells closed so far gives the column: with 3 columns and 7 cells closed, the
    // next one falls in column 1, and a remainder of 0 starts a new row.
    const std::size_t column = lengths_.size() % columns_;
    if (column == 0) heights_.push_back(1);
    heights_.back() = std::max(heights_.back(), static_cast<std::uint32_t>(found.line_feeds + 1));
    column_widths_[column] = std::max(column_widths_[column], width);
    lengths_.push_back(static_cast<std::uint32_t>(text_.size() - start));
    widths_.push_back(static_cast<std::uint32_t>(width));
    cell_start_ = text_.size();
}

std::string TableBuilder::render() const {
    if (lengths_.size() % columns_ != 0) {
        throw CoreError::failed("table row has " + std::to_string(lengths_.size() % columns_) + " cells, expected " +
                                std::to_string(columns_));
    }
    // One space leads the line and one follows each column, so widths 3 and 5 give 2 + 1 + 3 + 5 =
    // 11.
    std::size_t line_width = columns_ + 1;
    for (auto width : column_widths_) line_width += width;
    std::size_t lines = show_headers_ ? 1 : 0;  // the rule
    for (auto height : heights_) lines += height;

    std::string out;
    out.reserve(lines * (line_width + 1));
    prepare_for_filling(out);
    const std::string_view text{text_};
    std::vector<std::string_view> rests(columns_);
    // Runs on through all rows, so both branches below must move it past every cell of their row.
    std::size_t start = 0;  // of the next cell's text
    for (std::size_t row = 0; row < heights_.size(); ++row) {
        const std::size_t first = row * columns_;
        if (heights_[row] == 1) {
            out += ' ';
            for (std::size_t column = 0; column < columns_; ++column) {
                const std::size_t cell = first + column;
                out.append(text.substr(start, lengths_[cell]));
                start += lengths_[cell];
                out.append(column_widths_[column] - widths_[cell] + 1, ' ');
            }
            out += '\n';
        } else {
            // The lines of a tall row take a piece of each cell in turn, so all its cells are cut
            // out first and then used up line by line.
            for (std::size_t column = 0; column < columns_; ++column) {
                const std::size_t cell = first + column;
                rests[column] = text.substr(start, lengths_[cell]);
                start += lengths_[cell];
            }
            for (std::uint32_t line = 0; line < heights_[row]; ++line) {
                out += ' ';
                for (std::size_t column = 0; column < columns_; ++column) {
                    std::size_t used = 0;
                    // A cell whose lines ran out continues blank.
                    if (!rests[column].empty() || line == 0) {
                        const std::string_view part = take_line(rests[column]);
                        out += part;
                        used = display_width(part);
                    }
                    out.append(column_widths_[column] - used + 1, ' ');
                }
                out += '\n';
            }
        }
        // The rule follows the whole header row, however many lines that takes.
        if (row == 0 && show_headers_) {
            out.append(line_width, '-');
            out += '\n';
        }
    }
    return out;
}

std::string render_table(const std::vector<std::string_view>& headers, const std::vector<TableRow>& rows) {
    TableBuilder table{headers, rows.size()};
    for (const auto& row : rows) {
        // Checked for each row, because render sees only the total: with 3 headers, rows of 2 and
        // 4 cells add up to 6 and would pass there with their cells in the wrong columns.
        if (row.size() != headers.size()) {
            throw CoreError::failed("table row has " + std::to_string(row.size()) + " cells, expected " +
                                    std::to_string(headers.size()));
        }
        for (const auto& text : row) table.add_cell(text);
    }
    return table.render();
}

}  // namespace admin_cli
