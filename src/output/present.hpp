#pragma once
// What each command writes to the standard output. Every function returns the whole text,
// built in memory, so that the caller writes it at once; failures throw CoreError and leave
// nothing half written.

#include <string>
#include <vector>

#include "core/output_format.hpp"
#include "output/delimited_form.hpp"
#include "output/history_records.hpp"
#include "rpc/records.hpp"
#include "select/selection.hpp"

namespace admin_cli {

// For commands whose result carries no data: "OK", "null" with --json, nothing with --silent.
std::string present_nothing(bool json, bool silent);

// How a list is written: the format, and what --columns, --sort-by, --where, --no-headers and
// --raw-cells chose of it.
struct ListPresentation {
    OutputFormat format = OutputFormat::Table;
    Selection selection;  // empty: every record in the order received, the format's own fields
    bool headers = true;
    CellSafety safety;
    Duration now;  // what the ages in conditions count back from
};

std::string present_apps(const std::vector<AdminAppView>& apps, const ListPresentation& how);
std::string present_groups(const std::vector<GroupInfo>& groups, const ListPresentation& how);
std::string present_users(const std::vector<UserInfo>& users, const ListPresentation& how);
std::string present_history(const std::vector<HistoryRow>& changes, const ListPresentation& how);

// The table, or the JSON array with `json`.
std::string present_apps(const std::vector<AdminAppView>& apps, bool json);
std::string present_groups(const std::vector<GroupInfo>& groups, bool json);
std::string present_users(const std::vector<UserInfo>& users, bool json);

// The token block; throws CoreError (Failed) "Invalid expiration time: ..." when `exp` has no
// local date. The other formats write the token as a record of its own.
std::string present_token(const TokenInfo& token, bool json);
std::string present_token(const TokenInfo& token, OutputFormat format, const CellSafety& safety);

// The fields of the records a list command or a report prints ("user list"...), by which --columns,
// --sort-by and --where name them; empty for other commands.
std::span<const FieldInfo> listed_fields(std::string_view command_path);

}  // namespace admin_cli
