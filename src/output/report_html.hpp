#pragma once
// The access review as one self-contained HTML page for an auditor: no external asset, no
// script, every name escaped.

#include "review/access.hpp"
#include "review/hygiene.hpp"
#include "review/report_header.hpp"

#include <span>
#include <string>
#include <vector>

namespace admin_cli {

// `text` with &, <, >, " and ' as character references, after the terminal-safe form.
std::string html_text(std::string_view text);

// The records a page shows: those of `shown`, in its order (what --where and --sort-by chose).
template <class Record>
struct PageRecords {
    const std::vector<Record>* records = nullptr;
    std::span<const std::size_t> shown;
};

// The header, the matrix of applications by groups, the access rows (none for `rows.records`
// null) and the findings, highlighted; rows of users with any finding about them are
// highlighted too.
std::string review_page(const ReportHeader& header, const AccessMatrix& matrix, const PageRecords<AccessRow>& rows,
                        const PageRecords<Finding>& findings);

}  // namespace admin_cli
