/*
 * Builds the access review page as one string: each section function appends its markup to the
 * same buffer, and review_page calls them in page order. Texts taken from the records pass through
 * html_text, mostly by way of cell, while tags, headings and the style sheet are literals. The
 * index spans pick the rows and findings to show, so the record vectors are neither copied nor
 * reordered. The findings vector also decides which access rows are highlighted.
 */
#include "output/report_html.hpp"

#include "output/display_text.hpp"
#include "output/record_text.hpp"
#include "output/report_text.hpp"

#include <unordered_set>

namespace admin_cli {
namespace {

constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:2em}table{border-collapse:collapse;margin-bottom:2em}"
    "th,td{border:1px solid #999;padding:.2em .5em;text-align:left;vertical-align:top}"
    "th{background:#eee}.finding td,tr.flagged td{background:#fdd}.finding td:first-child{font-weight:bold}"
    "td.count{text-align:right}dt{font-weight:bold}";

// Only `text` is escaped. `tag` goes into the markup as it stands and is repeated in the closing
// tag, so it must be a bare element name without attributes.
void cell(std::string& out, std::string_view text, std::string_view tag = "td") {
    out += '<';
    out += tag;
    out += '>';
    out += html_text(text);
    out += "</";
    out += tag;
    out += '>';
}

// A list of "a" and "b" gives "a, b", an empty list an empty string. The result is not escaped
// yet, which is left to cell.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

void header_section(std::string& out, const ReportHeader& header) {
    out += "<h1>Access review</h1>\n<dl>";
    const std::pair<std::string_view, const std::string*> items[] = {
        {"Gateway", &header.gateway}, {"Time", &header.time}, {"Fingerprint", &header.fingerprint}};
    for (const auto& [name, value] : items) {
        out += "<dt>";
        out += name;
        out += "</dt>";
        cell(out, *value, "dd");
    }
    out += "</dl>\n";
}

void matrix_section(std::string& out, const AccessMatrix& matrix) {
    out += "<h2>Applications by groups (members)</h2>\n<table id=\"matrix\"><tr><th>Application</th>";
    for (std::size_t g = 0; g < matrix.groups.size(); ++g) cell(out, matrix.groups[g], "th");
    out += "</tr>\n";
    for (std::size_t a = 0; a < matrix.apps.size(); ++a) {
        out += "<tr>";
        cell(out, matrix.apps[a], "th");
        // `next` walks the application's allowed groups in step with the columns, so that list
        // must hold group indices in ascending order without repeats. With allowed groups 0 and 2
        // out of three, columns 0 and 2 get their member counts and column 1 stays empty.
        std::size_t next = 0;
        const std::vector<std::size_t>& allowed = matrix.allowed[a];
        for (std::size_t g = 0; g < matrix.groups.size(); ++g) {
            out += "<td class=\"count\">";
            if (next < allowed.size() && allowed[next] == g) {
                out += std::to_string(matrix.members[g]);
                ++next;
            }
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</table>\n";
}

void rows_section(std::string& out, const std::vector<AccessRow>& all_rows, std::span<const std::size_t> rows,
                  const std::vector<Finding>& findings) {
    // The set holds views into the strings of `findings`, which must stay unchanged while it is in
    // use. Findings the page's selection leaves out still flag their users; those without a user
    // are skipped, so that they cannot flag a row whose user is empty.
    std::unordered_set<std::string_view> flagged;
    for (const Finding& finding : findings)
        if (!finding.user.empty()) flagged.insert(finding.user);
    out += "<h2>Access (" + std::to_string(rows.size()) +
           " rows)</h2>\n<table id=\"rows\"><tr><th>User</th><th>Kind</th><th>Active</th><th>Last login</th>"
           "<th>Application</th><th>Hosts</th><th>Group</th></tr>\n";
    for (const std::size_t index : rows) {
        const AccessRow& row = all_rows[index];
        out += flagged.contains(row.user) ? "<tr class=\"flagged\">" : "<tr>";
        cell(out, row.user);
        cell(out, user_kind_text(row.kind));
        cell(out, row.active != 0 ? "Y" : "");
        cell(out, last_login_text(row.last_login));
        cell(out, row.app);
        cell(out, joined(row.hosts));
        cell(out, row.group);
        out += "</tr>\n";
    }
    out += "</table>\n";
}

void findings_section(std::string& out, const std::vector<Finding>& all_findings,
                      std::span<const std::size_t> findings) {
    out += "<h2>Findings (" + std::to_string(findings.size()) +
           ")</h2>\n<table id=\"findings\"><tr><th>Finding</th><th>User</th><th>Group</th><th>Application</th>"
           "<th>Last login</th></tr>\n";
    for (const std::size_t index : findings) {
        const Finding& finding = all_findings[index];
        out += "<tr class=\"finding\">";
        cell(out, finding.kind);
        cell(out, finding.user);
        cell(out, finding.group);
        cell(out, finding.app);
        // A finding without a time stamp leaves the cell empty, whereas a zero time stamp shows as
        // "never".
        cell(out, finding.last_login ? last_login_text(*finding.last_login) : "");
        out += "</tr>\n";
    }
    out += "</table>\n";
}

}  // namespace

std::string html_text(std::string_view text) {
    // Escaping comes last, on the printable form, so that what ends up in the page is what was
    // escaped: "a<b" becomes "a&lt;b".
    const std::string printable = printable_text(text);
    std::string out;
    out.reserve(printable.size());
    for (const char c : printable) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// `findings.records` must not be null even when no finding is shown, since both the row
// highlighting and the findings table read it. Only `rows.records` may be null, which drops the
// access table.
std::string review_page(const ReportHeader& header, const AccessMatrix& matrix, const PageRecords<AccessRow>& rows,
                        const PageRecords<Finding>& findings) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Access review of ";
    out += html_text(header.gateway);
    out += "</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n";
    header_section(out, header);
    matrix_section(out, matrix);
    if (rows.records != nullptr) rows_section(out, *rows.records, rows.shown, *findings.records);
    findings_section(out, *findings.records, findings.shown);
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace admin_cli
