/*
 * Turns the review's records into text for the terminal. The tables come from table_form_text;
 * headings, closing count lines and the sentences for empty results are put together here.
 */
#include "output/report_text.hpp"

#include "core/terminal_text.hpp"
#include "output/table_form.hpp"
#include "output/time_text.hpp"

namespace admin_cli {
namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ",") + item;
    return out;
}

std::string count_text(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + ' ' + std::string{count == 1 ? one : many};
}

}  // namespace

std::string last_login_text(const Duration& last_login) {
    // Zero stands for no login at all and must be tested before the conversion, which would
    // otherwise treat it as a date.
    if (last_login == Duration{}) return "never";
    if (auto text = local_time_text(last_login.seconds)) return *text;
    return '@' + std::to_string(last_login.seconds);
}

std::string access_by_app_text(const std::vector<AccessRow>& rows, std::span<const std::size_t> order,
                               const std::vector<AppAccess>& apps, std::span<const std::size_t> fields, bool headers) {
    std::string out;
    for (const AppAccess& app : apps) {
        if (!out.empty()) out += '\n';
        // The heading does not pass through the table, so its names need the terminal-safe form
        // here.
        const std::string name = app.app.empty() ? "(no application)" : terminal_safe_text(app.app);
        const std::string hosts = app.hosts.empty() ? "" : " (" + terminal_safe_text(joined(app.hosts)) + ")";
        out += name + hosts + ": " + count_text(app.rows, "row", "rows") + ", " +
               count_text(app.users, "user", "users") + ", " + count_text(app.groups, "group", "groups") + '\n';
        // Each application owns the slice of `order` given by its `first` and `rows`: 3 and 2 take
        // order[3] and order[4]. `order` and `apps` must therefore come from the same grouping, or
        // the slice holds other rows or runs past the end.
        out += table_form_text(rows, {order.subspan(app.first, app.rows), fields}, headers);
    }
    return out;
}

std::string findings_text(const std::vector<Finding>& findings, const RecordLayout& layout, bool headers) {
    if (layout.rows.empty()) return "No findings.\n";
    return table_form_text(findings, layout, headers) + count_text(layout.rows.size(), "finding", "findings") + ".\n";
}

std::string diff_text(const std::vector<AccessChange>& changes, const RecordLayout& layout, bool headers,
                      const AccessCounts& counts) {
    if (layout.rows.empty()) return "No changes in access.\n";
    return table_form_text(changes, layout, headers) + "Access: " + std::to_string(counts.gained) + " gained, " +
           std::to_string(counts.lost) + " lost.\n";
}

}  // namespace admin_cli
