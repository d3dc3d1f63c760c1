#pragma once
// The table form of the result records: the declared columns in their declared order, or the
// fields --columns names, each cell as the declaration's kind shows it to a person.

#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "output/record_layout.hpp"
#include "output/record_text.hpp"
#include "output/table.hpp"
#include "rpc/records.hpp"

namespace admin_cli {

// The members a record's table shows, as field indices in column order. The declarations must
// number their columns 1, 2, 3... without gaps or repeats.
template <class Record>
constexpr auto column_fields() {
    constexpr std::size_t shown = [] {
        std::size_t count = 0;
        for_each_field<Record>([&](const auto& field) { count += field.column.position > 0 ? 1 : 0; });
        return count;
    }();
    std::array<std::size_t, shown> order{};
    std::array<bool, shown> filled{};
    std::size_t index = 0;
    for_each_field<Record>([&](const auto& field) {
        const int position = field.column.position;
        if (position > 0) {
            if (static_cast<std::size_t>(position) > shown || filled[position - 1]) throw "columns must be 1..N";
            order[position - 1] = index;
            filled[position - 1] = true;
        }
        ++index;
    });
    return order;
}

template <class Record>
inline constexpr auto kColumnFields = column_fields<Record>();

// A member's column header; a member the table does not show by default is headed by its name.
template <class Record>
std::string_view table_header(std::size_t field_index) {
    std::string_view header;
    visit_field<Record>(
        field_index, [&](const auto& field) { header = field.column.position > 0 ? field.column.header : field.name; });
    return header;
}

// A time stamp in local time; one without a local date shows as "@<seconds>", the form
// `date -d` reads back.
void append_table_time(std::string& out, const Duration& stamp);

// One member's cell text, by the kind its declaration gives; `zero` stands for a zero time stamp
// when the column names one.
template <class MemberKind, class Value>
void append_table_cell(std::string& out, const Value& value, std::string_view zero = {}) {
    if constexpr (std::is_same_v<MemberKind, mk::Text>) {
        out += value;
    } else if constexpr (std::is_same_v<MemberKind, mk::TextList>) {
        for (std::size_t index = 0; index < value.size(); ++index) {
            if (index > 0) out += ',';
            out += value[index];
        }
    } else if constexpr (std::is_same_v<MemberKind, mk::Flag> || std::is_same_v<MemberKind, mk::Byte>) {
        if (value) out += 'Y';
    } else if constexpr (std::is_same_v<MemberKind, mk::UserKind>) {
        out += user_kind_text(value);
    } else if constexpr (std::is_same_v<MemberKind, mk::Stamp>) {
        if (!zero.empty() && value == Duration{}) {
            out += zero;
        } else {
            append_table_time(out, value);
        }
    } else if constexpr (std::is_same_v<MemberKind, mk::MaybeStamp>) {
        if (value) append_table_cell<mk::Stamp>(out, *value, zero);
    } else {
        static_assert(std::is_same_v<MemberKind, mk::Count>);
        append_decimal(out, value);
    }
}

// About how many bytes a member's cell takes, to size the table's buffer once.
template <class MemberKind, class Value>
std::size_t table_cell_size(const Value& value) {
    if constexpr (std::is_same_v<MemberKind, mk::Text>) {
        return value.size();
    } else if constexpr (std::is_same_v<MemberKind, mk::TextList>) {
        std::size_t size = value.size();
        for (const auto& item : value) size += item.size();
        return size;
    } else if constexpr (std::is_same_v<MemberKind, mk::Stamp> || std::is_same_v<MemberKind, mk::MaybeStamp>) {
        return 25;
    } else {
        return 3;
    }
}

// The table of the layout's rows and fields; without `headers`, neither the header line nor
// the rule under it.
template <class Record>
std::string table_form_text(const std::vector<Record>& records, const RecordLayout& layout, bool headers = true) {
    std::vector<std::string_view> header_cells;
    for (std::size_t field : layout.fields) header_cells.push_back(table_header<Record>(field));
    std::size_t size = 64;
    for (std::size_t row : layout.rows)
        for (std::size_t field : layout.fields)
            visit_value(records[row], field,
                        [&](auto kind, const auto& value) { size += table_cell_size<decltype(kind)>(value); });
    TableBuilder table{header_cells, layout.rows.size(), size, headers};
    for (std::size_t row : layout.rows) {
        for (std::size_t field : layout.fields) {
            visit_field<Record>(field, [&](const auto& declared) {
                using MemberKind = typename std::remove_cvref_t<decltype(declared)>::member_kind;
                append_table_cell<MemberKind>(table.cell_text(), records[row].*declared.member, declared.column.zero);
            });
            table.close_cell();
        }
    }
    return table.render();
}

}  // namespace admin_cli
