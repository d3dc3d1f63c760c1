#pragma once
// The tables of the access review reports. Names from the gateway go through the table, which
// shows them in the terminal-safe form.

#include "review/access.hpp"
#include "review/access_diff.hpp"
#include "review/hygiene.hpp"

#include <string>
#include <vector>

namespace admin_cli {

// "never" for the zero time stamp, else the local time (as `user list` shows it).
std::string last_login_text(const Duration& last_login);

std::string access_table(const std::vector<AccessRow>& rows);
// One heading per application ("APP (HOSTS): N rows, N users, N groups"), then its rows.
std::string access_by_app_text(const std::vector<AccessRow>& rows, const std::vector<AppAccess>& apps);
// The findings, then "N findings." (or "No findings.").
std::string findings_text(const std::vector<Finding>& findings);
// The changes, then "Access: N gained, N lost." (or "No changes in access.").
std::string diff_text(const AccessDiff& diff);

}  // namespace admin_cli
