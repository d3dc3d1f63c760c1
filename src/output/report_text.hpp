#pragma once
// The tables of the access review reports, written by the generic table over the rows' and
// fields' layout. Names from the gateway go through the table, which shows them in the
// terminal-safe form.

#include "output/record_layout.hpp"
#include "review/access.hpp"
#include "review/access_diff.hpp"
#include "review/hygiene.hpp"

#include <span>
#include <string>
#include <vector>

namespace admin_cli {

// "never" for the zero time stamp, else the local time (as `user list` shows it).
std::string last_login_text(const Duration& last_login);

// One heading per application ("APP (HOSTS): N rows, N users, N groups"), then its rows; `order`
// is the rows in group_by_app() order.
std::string access_by_app_text(const std::vector<AccessRow>& rows, std::span<const std::size_t> order,
                               const std::vector<AppAccess>& apps, std::span<const std::size_t> fields, bool headers);
// The findings, then "N findings." (or "No findings.").
std::string findings_text(const std::vector<Finding>& findings, const RecordLayout& layout, bool headers);
// The changes, then "Access: N gained, N lost." (or "No changes in access.").
std::string diff_text(const std::vector<AccessChange>& changes, const RecordLayout& layout, bool headers,
                      const AccessCounts& counts);

}  // namespace admin_cli
