/*
 * Turns single values into csv cells, tsv cells, name lines and UTC time text, each appended to
 * the caller's string. A cell is first tested for a formula start, then escaped for its format,
 * and last made terminal-safe if it goes to a terminal. Cells that need none of this are appended
 * directly, without a temporary string.
 */
#include "output/delimited_form.hpp"

#include "core/terminal_text.hpp"
#include "output/time_text.hpp"

namespace admin_cli {
namespace {

// The first character alone decides, so a plain negative number such as -5 counts too and goes out
// as '-5 unless raw cells are asked for.
bool runs_as_formula(std::string_view cell) {
    if (cell.empty()) return false;
    switch (cell.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

// The escaped cell as it goes out: as it is through a pipe, terminal-safe on a terminal (the
// format's own escapes are printable, so they pass unchanged).
void append_escaped(std::string& out, std::string_view escaped, bool terminal) {
    if (terminal && !is_terminal_safe(escaped)) {
        out += terminal_safe_text(escaped);
    } else {
        out += escaped;
    }
}

void append_tsv_escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
}

}  // namespace

// The added apostrophe goes inside the quotes, where a reader takes it as part of the cell: =a"b
// becomes "'=a""b".
void append_csv_cell(std::string& out, std::string_view cell, const CellSafety& safety) {
    const bool prefix = !safety.raw_cells && runs_as_formula(cell);
    const bool quoted = cell.find_first_of(",\"\r\n") != std::string_view::npos;
    // Terminal output skips this shortcut because append_escaped still has to look at the text.
    if (!prefix && !quoted && !safety.terminal) {
        out += cell;
        return;
    }
    std::string escaped;
    if (quoted) escaped += '"';
    if (prefix) escaped += '\'';
    for (const char c : cell) {
        // Doubling needs no test of `quoted`, since a quote in the cell has already set it.
        if (c == '"') escaped += '"';
        escaped += c;
    }
    if (quoted) escaped += '"';
    append_escaped(out, escaped, safety.terminal);
}

// The formula test sees the raw cell, before escaping: a leading tab is written as '\t, with the
// apostrophe first.
void append_tsv_cell(std::string& out, std::string_view cell, const CellSafety& safety) {
    const bool prefix = !safety.raw_cells && runs_as_formula(cell);
    if (!prefix && !safety.terminal && cell.find_first_of("\t\n\r\\") == std::string_view::npos) {
        out += cell;
        return;
    }
    std::string escaped;
    if (prefix) escaped += '\'';
    append_tsv_escaped(escaped, cell);
    append_escaped(out, escaped, safety.terminal);
}

void append_name_line(std::string& out, std::string_view name, bool terminal) {
    std::string escaped;
    append_tsv_escaped(escaped, name);
    append_escaped(out, escaped, terminal);
    // Added after the escaping, so that it stays a real line end.
    out += '\n';
}

void append_utc_time(std::string& out, const Duration& stamp) {
    if (stamp == Duration{}) return;
    char text[kMaxTimeTextLength];
    if (auto length = write_utc_time_text(stamp.seconds, text)) {
        out.append(text, *length);
        return;
    }
    // Past the year 9999: the raw seconds, in the form `date -d` reads, as the table shows them.
    out += '@';
    append_decimal(out, stamp.seconds);
}

}  // namespace admin_cli
