#pragma once
// The JSON form of the access review reports: one object, a "header" first (gateway, time,
// fingerprint), then the report's own members, the records written straight from their
// declarations (only the fields of the layout). `report diff` reads back what
// report_access_json writes.

#include "output/record_layout.hpp"
#include "review/access.hpp"
#include "review/access_diff.hpp"
#include "review/hygiene.hpp"
#include "review/report_header.hpp"

#include <string>
#include <vector>

namespace admin_cli {

// With `apps` (from --by app), an "apps" member lists each application's counts.
std::string report_access_json(const ReportHeader& header, const std::vector<AccessRow>& rows,
                               const RecordLayout& layout, const std::vector<AppAccess>* apps);
std::string report_hygiene_json(const ReportHeader& header, const Duration& inactive,
                                const std::vector<Finding>& findings, const RecordLayout& layout);
// `old_header` and `new_header` are those of the compared reports.
std::string report_diff_json(const ReportHeader& old_header, const ReportHeader& new_header,
                             const std::vector<AccessChange>& changes, const RecordLayout& layout,
                             const AccessCounts& counts);

}  // namespace admin_cli
