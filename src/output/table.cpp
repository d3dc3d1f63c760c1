#include "output/table.hpp"

#include <algorithm>
#include <span>

#include "core/error.hpp"
#include "output/display_text.hpp"

namespace admin_cli {
namespace {

// A cell's printable text, its lines separated by line feeds.
struct Cell {
    std::string text;
    std::size_t width = 0;   // of the longest line
    std::size_t height = 1;  // lines
};

// Cuts the first line off `rest`.
std::string_view take_line(std::string_view& rest) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return line;
}

Cell make_cell(std::string_view raw) {
    Cell cell{printable_text(raw)};
    cell.height = static_cast<std::size_t>(std::ranges::count(cell.text, '\n')) + 1;
    std::string_view rest = cell.text;
    for (std::size_t index = 0; index < cell.height; ++index) {
        cell.width = std::max(cell.width, display_width(take_line(rest)));
    }
    return cell;
}

// Appends one record: as many lines as its tallest cell, shorter cells padded blank.
void append_row(std::string& out, std::span<const Cell> row, std::span<const std::size_t> widths,
                std::vector<std::string_view>& rests) {
    std::size_t height = 0;
    for (std::size_t column = 0; column < row.size(); ++column) {
        rests[column] = row[column].text;
        height = std::max(height, row[column].height);
    }
    for (std::size_t index = 0; index < height; ++index) {
        out += ' ';
        for (std::size_t column = 0; column < row.size(); ++column) {
            std::size_t used = 0;
            if (index < row[column].height) {
                const std::string_view line = take_line(rests[column]);
                out += line;
                used = display_width(line);
            }
            out.append(widths[column] - used + 1, ' ');
        }
        out += '\n';
    }
}

}  // namespace

std::string render_table(const std::vector<std::string_view>& headers,
                         const std::vector<TableRow>& rows) {
    const std::size_t columns = headers.size();
    std::vector<Cell> cells;  // header row first, then each record, row by row
    cells.reserve((rows.size() + 1) * columns);
    for (auto header : headers) cells.push_back(make_cell(header));
    for (const auto& row : rows) {
        if (row.size() != columns) {
            throw CoreError::failed("table row has " + std::to_string(row.size()) +
                                    " cells, expected " + std::to_string(columns));
        }
        for (const auto& text : row) cells.push_back(make_cell(text));
    }

    std::vector<std::size_t> widths(columns, 0);
    for (std::size_t index = 0; index < cells.size(); ++index) {
        auto& width = widths[index % columns];
        width = std::max(width, cells[index].width);
    }
    std::size_t line_width = columns + 1;
    for (auto width : widths) line_width += width;

    std::string out;
    out.reserve((rows.size() + 2) * (line_width + 1));
    std::vector<std::string_view> rests(columns);
    const std::span<const Cell> all{cells};
    append_row(out, all.first(columns), widths, rests);
    out.append(line_width, '-');
    out += '\n';
    for (std::size_t start = columns; start < cells.size(); start += columns) {
        append_row(out, all.subspan(start, columns), widths, rests);
    }
    return out;
}

}  // namespace admin_cli
