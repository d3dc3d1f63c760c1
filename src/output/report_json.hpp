#pragma once
// The -j form of the access review reports: one object, a "header" first (gateway, time,
// fingerprint), then the report's own members. `report diff` reads back what report_access_json
// writes.

#include "review/access.hpp"
#include "review/access_diff.hpp"
#include "review/hygiene.hpp"
#include "review/report_header.hpp"

#include <string>
#include <vector>

namespace admin_cli {

// With `apps` (from --by app), an "apps" member lists each application's counts.
std::string report_access_json(const ReportHeader& header, const std::vector<AccessRow>& rows,
                               const std::vector<AppAccess>* apps);
std::string report_hygiene_json(const ReportHeader& header, const Duration& inactive,
                                const std::vector<Finding>& findings);
// `old_header` and `new_header` are those of the compared reports.
std::string report_diff_json(const ReportHeader& old_header, const ReportHeader& new_header, const AccessDiff& diff);

}  // namespace admin_cli
