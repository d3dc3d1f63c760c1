#pragma once
// The forms for machines and spreadsheets: csv (RFC 4180: a header row of field names, cells
// quoted where they hold a comma, a quote or a line break, lines ending in CR LF), tsv (a header
// row; tab, line feed, carriage return and backslash written as \t, \n, \r and \\), and name
// (each record's name, the first declared field, one per line with the tsv escapes).
//
// Cells hold the record's value rather than the table's words: flags as true or false, numbers
// in decimal, time stamps in RFC 3339 UTC (a zero time stamp, a time that never was, is an
// empty cell), list items joined with ",".

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "output/record_layout.hpp"
#include "output/record_text.hpp"
#include "rpc/records.hpp"

namespace admin_cli {

struct CellSafety {
    // A cell starting with =, +, -, @, a tab or a carriage return is one a spreadsheet may run
    // as a formula: it gets a leading "'", unless the cells are asked for raw.
    bool raw_cells = false;
    // On a terminal, what could act on it is written in the terminal-safe form as well.
    bool terminal = false;
};

enum class Delimited { Csv, Tsv };

void append_csv_cell(std::string& out, std::string_view cell, const CellSafety& safety);
void append_tsv_cell(std::string& out, std::string_view cell, const CellSafety& safety);
// A name line: the tsv escapes, no spreadsheet prefix, and the line feed.
void append_name_line(std::string& out, std::string_view name, bool terminal);

void append_utc_time(std::string& out, const Duration& stamp);

// One member's value as a cell holds it, before the format's escaping.
template <class MemberKind, class Value>
void append_value_text(std::string& out, const Value& value) {
    if constexpr (std::is_same_v<MemberKind, mk::Text>) {
        out += value;
    } else if constexpr (std::is_same_v<MemberKind, mk::TextList>) {
        for (std::size_t index = 0; index < value.size(); ++index) {
            if (index > 0) out += ',';
            out += value[index];
        }
    } else if constexpr (std::is_same_v<MemberKind, mk::Flag>) {
        out += value ? std::string_view{"true"} : std::string_view{"false"};
    } else if constexpr (std::is_same_v<MemberKind, mk::Byte> || std::is_same_v<MemberKind, mk::Count>) {
        append_decimal(out, value);
    } else if constexpr (std::is_same_v<MemberKind, mk::UserKind>) {
        out += user_kind_text(value);
    } else if constexpr (std::is_same_v<MemberKind, mk::MaybeStamp>) {
        if (value) append_utc_time(out, *value);
    } else {
        static_assert(std::is_same_v<MemberKind, mk::Stamp>);
        append_utc_time(out, value);
    }
}

template <class Record>
std::string delimited_form_text(const std::vector<Record>& records, const RecordLayout& layout, Delimited format,
                                bool headers, const CellSafety& safety) {
    const char separator = format == Delimited::Csv ? ',' : '\t';
    const std::string_view line_end = format == Delimited::Csv ? "\r\n" : "\n";
    const auto append_cell = [&](std::string& out, std::string_view cell) {
        if (format == Delimited::Csv) {
            append_csv_cell(out, cell, safety);
        } else {
            append_tsv_cell(out, cell, safety);
        }
    };
    std::string out;
    out.reserve(layout.rows.size() * layout.fields.size() * 16 + 256);
    if (headers) {
        for (std::size_t i = 0; i < layout.fields.size(); ++i) {
            if (i > 0) out += separator;
            visit_field<Record>(layout.fields[i], [&](const auto& field) { out += field.name; });
        }
        out += line_end;
    }
    std::string cell;
    for (std::size_t row : layout.rows) {
        for (std::size_t i = 0; i < layout.fields.size(); ++i) {
            if (i > 0) out += separator;
            cell.clear();
            visit_value(records[row], layout.fields[i],
                        [&](auto kind, const auto& value) { append_value_text<decltype(kind)>(cell, value); });
            // An empty line reads back as no record at all: a lone empty csv cell is quoted.
            if (format == Delimited::Csv && layout.fields.size() == 1 && cell.empty()) {
                out += "\"\"";
            } else {
                append_cell(out, cell);
            }
        }
        out += line_end;
    }
    return out;
}

// Each listed record's name: its first declared field, or the one kNameField names.
template <class Record>
std::string name_form_text(const std::vector<Record>& records, const RecordLayout& layout, bool terminal) {
    std::string out;
    out.reserve(layout.rows.size() * 16);
    std::string cell;
    for (std::size_t row : layout.rows) {
        cell.clear();
        visit_value(records[row], kNameField<Record>,
                    [&](auto kind, const auto& value) { append_value_text<decltype(kind)>(cell, value); });
        append_name_line(out, cell, terminal);
    }
    return out;
}

}  // namespace admin_cli
