#include "output/report_text.hpp"

#include "core/terminal_text.hpp"
#include "output/record_text.hpp"
#include "output/table.hpp"
#include "output/time_text.hpp"

#include <array>
#include <span>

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

void add_access_rows(TableBuilder& table, std::span<const AccessRow> rows) {
    for (const AccessRow& row : rows) {
        table.add_cell(row.user);
        table.add_cell(user_kind_text(row.kind));
        table.add_cell(row.active != 0 ? "Y" : "");
        table.add_cell(last_login_text(row.last_login));
        table.add_cell(row.app);
        table.add_cell(joined(row.hosts));
        table.add_cell(row.group);
    }
}

constexpr std::array<std::string_view, 7> kAccessHeaders = {"User", "Kind",  "Act",  "Last Login",
                                                            "App",  "Hosts", "Group"};

}  // namespace

std::string last_login_text(const Duration& last_login) {
    if (last_login == Duration{}) return "never";
    if (auto text = local_time_text(last_login.seconds)) return *text;
    return '@' + std::to_string(last_login.seconds);
}

std::string access_table(const std::vector<AccessRow>& rows) {
    TableBuilder table{kAccessHeaders, rows.size(), rows.size() * 96};
    add_access_rows(table, rows);
    return table.render();
}

std::string access_by_app_text(const std::vector<AccessRow>& rows, const std::vector<AppAccess>& apps) {
    std::string out;
    for (const AppAccess& app : apps) {
        if (!out.empty()) out += '\n';
        const std::string name = app.app.empty() ? "(no application)" : terminal_safe_text(app.app);
        const std::string hosts = app.hosts.empty() ? "" : " (" + terminal_safe_text(joined(app.hosts)) + ")";
        out += name + hosts + ": " + count_text(app.rows, "row", "rows") + ", " +
               count_text(app.users, "user", "users") + ", " + count_text(app.groups, "group", "groups") + '\n';
        TableBuilder table{kAccessHeaders, app.rows};
        add_access_rows(table, std::span{rows}.subspan(app.first, app.rows));
        out += table.render();
    }
    return out;
}

std::string findings_text(const std::vector<Finding>& findings) {
    if (findings.empty()) return "No findings.\n";
    constexpr std::array<std::string_view, 5> headers = {"Finding", "User", "Group", "App", "Last Login"};
    TableBuilder table{headers, findings.size()};
    for (const Finding& finding : findings) {
        table.add_cell(finding.kind);
        table.add_cell(finding.user);
        table.add_cell(finding.group);
        table.add_cell(finding.app);
        // Only the kinds about a regular user's sign-ins show it.
        table.add_cell(finding.kind == finding_kind_id(FindingKind::StaleUser) ? last_login_text(finding.last_login)
                                                                               : "");
    }
    return table.render() + count_text(findings.size(), "finding", "findings") + ".\n";
}

std::string diff_text(const AccessDiff& diff) {
    if (diff.changes.empty()) return "No changes in access.\n";
    constexpr std::array<std::string_view, 4> headers = {"", "User", "App", "Group"};
    TableBuilder table{headers, diff.changes.size()};
    for (const AccessChange& change : diff.changes) {
        table.add_cell(change.change);
        table.add_cell(change.user);
        table.add_cell(change.app);
        table.add_cell(change.group);
    }
    return table.render() + "Access: " + std::to_string(diff.gained) + " gained, " + std::to_string(diff.lost) +
           " lost.\n";
}

}  // namespace admin_cli
