#include "output/table.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "output/display_text.hpp"

namespace admin_cli {
namespace {

struct Line {
    std::string text;
    std::size_t width = 0;
};

// A cell as printable lines with their widths.
using Cell = std::vector<Line>;

Cell split_cell(std::string_view raw) {
    const std::string text = printable_text(raw);
    Cell cell;
    std::string_view rest = text;
    while (true) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        cell.push_back({std::string{line}, display_width(line)});
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return cell;
}

std::size_t cell_width(const Cell& cell) {
    std::size_t width = 0;
    for (const auto& line : cell) width = std::max(width, line.width);
    return width;
}

void append_row(std::string& out, const std::vector<Cell>& row, const std::vector<std::size_t>& widths) {
    std::size_t height = 0;
    for (const auto& cell : row) height = std::max(height, cell.size());
    for (std::size_t index = 0; index < height; ++index) {
        out += ' ';
        for (std::size_t column = 0; column < row.size(); ++column) {
            const Cell& cell = row[column];
            std::size_t used = 0;
            if (index < cell.size()) {
                out += cell[index].text;
                used = cell[index].width;
            }
            out.append(widths[column] - used, ' ');
            out += ' ';
        }
        out += '\n';
    }
}

}  // namespace

std::string render_table(const std::vector<std::string_view>& headers,
                         const std::vector<TableRow>& rows) {
    const std::size_t columns = headers.size();
    std::vector<std::vector<Cell>> cells;
    cells.reserve(rows.size() + 1);
    cells.emplace_back();
    for (auto header : headers) cells.back().push_back(split_cell(header));
    for (const auto& row : rows) {
        if (row.size() != columns) {
            throw CoreError::failed("table row has " + std::to_string(row.size()) +
                                    " cells, expected " + std::to_string(columns));
        }
        cells.emplace_back();
        for (const auto& text : row) cells.back().push_back(split_cell(text));
    }

    std::vector<std::size_t> widths(columns, 0);
    for (const auto& row : cells) {
        for (std::size_t column = 0; column < columns; ++column) {
            widths[column] = std::max(widths[column], cell_width(row[column]));
        }
    }
    std::size_t line_width = columns + 1;
    for (auto width : widths) line_width += width;

    std::string out;
    append_row(out, cells.front(), widths);
    out.append(line_width, '-');
    out += '\n';
    for (std::size_t index = 1; index < cells.size(); ++index) append_row(out, cells[index], widths);
    return out;
}

}  // namespace admin_cli
