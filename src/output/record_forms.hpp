#pragma once
// A list of declared records written in the format and with the selection a run asked for: the
// rows --where and --sort-by leave, the fields --columns names (or the format's own), then the
// format's writer. The list commands and the reports share it.

#include <string>
#include <vector>

#include "output/declared_rows.hpp"
#include "output/delimited_form.hpp"
#include "output/json_form.hpp"
#include "output/present.hpp"
#include "output/table_form.hpp"

namespace admin_cli {

// The records --where keeps, in the order --sort-by gives (the order received without either).
template <class Record>
std::vector<std::size_t> chosen_rows(const std::vector<Record>& records, const ListPresentation& how) {
    const Selection& selection = how.selection;
    if (selection.where.empty() && selection.sort.empty()) return all_indices(records.size());
    return selected_rows(DeclaredRows<Record>{records}, selection, how.now);
}

// The fields --columns names, else the table's columns for a table and every field otherwise.
template <class Record>
const std::vector<std::size_t>& chosen_fields(const ListPresentation& how) {
    static const std::vector<std::size_t> every_field = all_indices(field_count<Record>);
    static const std::vector<std::size_t> table_fields(kColumnFields<Record>.begin(), kColumnFields<Record>.end());
    if (how.selection.columns) return *how.selection.columns;
    return how.format == OutputFormat::Table ? table_fields : every_field;
}

// The layout's records in one of the record formats (html is a report's page of its own).
template <class Record>
std::string records_text(const std::vector<Record>& records, const RecordLayout& layout, const ListPresentation& how) {
    switch (how.format) {
    case OutputFormat::Table:
        return table_form_text(records, layout, how.headers);
    case OutputFormat::Json:
        return json_list_text(records, layout);
    case OutputFormat::Jsonl:
        return json_lines_text(records, layout);
    case OutputFormat::Csv:
        return delimited_form_text(records, layout, Delimited::Csv, how.headers, how.safety);
    case OutputFormat::Tsv:
        return delimited_form_text(records, layout, Delimited::Tsv, how.headers, how.safety);
    case OutputFormat::Name:
        return name_form_text(records, layout, how.safety.terminal);
    case OutputFormat::Html:
        break;
    }
    return {};
}

}  // namespace admin_cli
