#include "output/doctor_report.hpp"

#include "core/error.hpp"
#include "output/json_terminal_safe.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace admin_cli {
namespace {

using Json = nlohmann::ordered_json;

// A path or a peer's text may hold line breaks or terminal controls; they show escaped as in
// any quoted text, while quotes around words stay plain: the row itself is not quoted.
std::string one_line(std::string_view text) {
    const std::string escaped = quote_escaped(text);
    const std::string_view inner = std::string_view{escaped}.substr(1, escaped.size() - 2);
    std::string out;
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // Escapes come in pairs: a backslash and the character it escapes.
        if (inner[i] == '\\' && i + 1 < inner.size()) {
            if (inner[i + 1] != '"') out += inner[i];
            out += inner[++i];
        } else {
            out += inner[i];
        }
    }
    return out;
}

// "8 checks: 6 ok, 1 warn, 1 fail", counting only the statuses that occur.
std::string summary_line(const std::vector<CheckRow>& rows) {
    std::string line = std::to_string(rows.size()) + (rows.size() == 1 ? " check" : " checks");
    const char* separator = ": ";
    for (const CheckStatus status : {CheckStatus::Ok, CheckStatus::Warn, CheckStatus::Fail, CheckStatus::Skip}) {
        const auto count =
            std::count_if(rows.begin(), rows.end(), [&](const CheckRow& row) { return row.status == status; });
        if (count == 0) continue;
        line += separator + std::to_string(count) + " " + std::string{status_name(status)};
        separator = ", ";
    }
    return line + '\n';
}

bool has_hint(const CheckRow& row) {
    return (row.status == CheckStatus::Warn || row.status == CheckStatus::Fail) && !row.hint.empty();
}

std::string text_form(const std::vector<CheckRow>& rows) {
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.check.size());
    std::string out;
    for (const auto& row : rows) {
        std::string line = row.check;
        line.resize(width + 2, ' ');
        std::string status{status_name(row.status)};
        status.resize(6, ' ');
        out += line + status + one_line(row.detail) + '\n';
        if (has_hint(row)) out += std::string(width + 2, ' ') + "hint: " + one_line(row.hint) + '\n';
    }
    return out + summary_line(rows);
}

std::string json_form(const std::vector<CheckRow>& rows) {
    Json document = Json::array();
    for (const auto& row : rows) {
        document.push_back(Json{{"check", row.check},
                                {"status", status_name(row.status)},
                                {"detail", row.detail},
                                {"hint", has_hint(row) ? Json(row.hint) : Json(nullptr)}});
    }
    // A path need not be UTF-8; the report is for reading, so such bytes show replaced.
    return terminal_safe_json(document.dump(2, ' ', false, Json::error_handler_t::replace)) + '\n';
}

}  // namespace

std::string_view status_name(CheckStatus status) {
    switch (status) {
    case CheckStatus::Ok:
        return "ok";
    case CheckStatus::Warn:
        return "warn";
    case CheckStatus::Fail:
        return "fail";
    case CheckStatus::Skip:
        return "skip";
    }
    return "fail";
}

std::string present_checks(const std::vector<CheckRow>& rows, bool json) {
    return json ? json_form(rows) : text_form(rows);
}

void append_skipped(std::vector<CheckRow>& rows, std::initializer_list<std::string_view> checks,
                    std::string_view reason) {
    for (const std::string_view check : checks)
        rows.push_back({std::string{check}, CheckStatus::Skip, std::string{reason}, {}});
}

}  // namespace admin_cli
