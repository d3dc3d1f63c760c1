#pragma once
// The access review as one self-contained HTML page for an auditor: no external asset, no
// script, every name escaped.

#include "review/access.hpp"
#include "review/hygiene.hpp"
#include "review/report_header.hpp"

#include <string>
#include <vector>

namespace admin_cli {

// `text` with &, <, >, " and ' as character references, after the terminal-safe form.
std::string html_text(std::string_view text);

// The header, the matrix of applications by groups, the access rows (none for `rows` null) and
// the findings, highlighted; rows of users with a finding about them are highlighted too.
std::string review_page(const ReportHeader& header, const AccessMatrix& matrix, const std::vector<AccessRow>* rows,
                        const std::vector<Finding>& findings);

}  // namespace admin_cli
