/*
 * Renders the rows of a finished set of checks as aligned text with a closing summary, or as one
 * JSON object. Both forms take status names from status_name, counts from count_of and the
 * decision to show a hint from has_hint, so they agree on these. The text form passes details and
 * hints through one_line to keep them on their row, while the JSON form stores them as they are
 * and makes the whole dump terminal-safe at the end.
 */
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
    // Drops the opening and closing quote that quote_escaped puts around the text.
    const std::string_view inner = std::string_view{escaped}.substr(1, escaped.size() - 2);
    std::string out;
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // Escapes come in pairs: a backslash and the character it escapes.
        if (inner[i] == '\\' && i + 1 < inner.size()) {
            // Only an escaped quote loses its backslash. Taking both characters of a pair at once
            // keeps the second half of an escaped backslash from being read as the start of
            // another escape: the text \" is escaped as \\\" and comes out as \\".
            if (inner[i + 1] != '"') out += inner[i];
            out += inner[++i];
        } else {
            out += inner[i];
        }
    }
    return out;
}

// The order in which both forms list the counts. A status missing here would drop out of the
// counts.
constexpr CheckStatus kStatuses[] = {CheckStatus::Ok, CheckStatus::Warn, CheckStatus::Fail, CheckStatus::Skip};

std::ptrdiff_t count_of(const std::vector<CheckRow>& rows, CheckStatus status) {
    return std::count_if(rows.begin(), rows.end(), [&](const CheckRow& row) { return row.status == status; });
}

std::string_view outlook_text(RunOutlook outlook) {
    switch (outlook) {
    case RunOutlook::Works:
        return "a run works";
    case RunOutlook::Fails:
        return "a run fails";
    case RunOutlook::NotTried:
        break;
    }
    return "whether a run works is not known: no admin call was made";
}

// "8 checks: 6 ok, 1 warn, 1 fail; a run fails", counting only the statuses that occur.
std::string summary_line(const std::vector<CheckRow>& rows, RunOutlook outlook) {
    std::string line = std::to_string(rows.size()) + (rows.size() == 1 ? " check" : " checks");
    const char* separator = ": ";
    for (const CheckStatus status : kStatuses) {
        const auto count = count_of(rows, status);
        if (count == 0) continue;
        line += separator + std::to_string(count) + " " + std::string{status_name(status)};
        separator = ", ";
    }
    return line + "; " + std::string{outlook_text(outlook)} + '\n';
}

// A hint set on an ok or skipped row is not shown in either form.
bool has_hint(const CheckRow& row) {
    return (row.status == CheckStatus::Warn || row.status == CheckStatus::Fail) && !row.hint.empty();
}

// The name column is the longest check name plus two spaces, and the status column is six wide.
// With "configuration" (13 bytes) as the longest, statuses start after 15 characters and details
// after 21; hints are indented by the same 15. Widths are counted in bytes, so names are expected
// to be ASCII.
std::string text_form(const std::vector<CheckRow>& rows, RunOutlook outlook) {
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
    return out + summary_line(rows, outlook);
}

// A value that holds neither a number nor a text becomes null.
Json value_json(const CheckValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value.value)) return *number;
    if (const auto* text = std::get_if<std::string>(&value.value)) return *text;
    return nullptr;
}

// One failed row outweighs any number of warnings. Skipped rows have no say, so a list of ok and
// skipped rows gives "ok".
std::string_view verdict(const std::vector<CheckRow>& rows) {
    if (count_of(rows, CheckStatus::Fail) > 0) return status_name(CheckStatus::Fail);
    return status_name(count_of(rows, CheckStatus::Warn) > 0 ? CheckStatus::Warn : CheckStatus::Ok);
}

std::string_view outlook_word(RunOutlook outlook) {
    switch (outlook) {
    case RunOutlook::Works:
        return "works";
    case RunOutlook::Fails:
        return "fails";
    case RunOutlook::NotTried:
        break;
    }
    return "not_tried";
}

std::string json_form(const std::vector<CheckRow>& rows, RunOutlook outlook) {
    Json counts = Json::object();
    // Zero counts are kept here, unlike in the summary line, so a reader finds all four keys every
    // time.
    for (const CheckStatus status : kStatuses) counts[std::string{status_name(status)}] = count_of(rows, status);
    Json checks = Json::array();
    for (const auto& row : rows) {
        Json values = Json::object();
        // Values are keyed by name: if a row holds the same name twice, the later one wins.
        for (const CheckValue& value : row.values) values[value.name] = value_json(value);
        checks.push_back(Json{{"id", check_id(row.check)},
                              {"check", row.check},
                              {"status", status_name(row.status)},
                              {"time_ms", row.time ? Json(row.time->count()) : Json(nullptr)},
                              {"detail", row.detail},
                              {"hint", has_hint(row) ? Json(row.hint) : Json(nullptr)},
                              {"values", std::move(values)}});
    }
    const Json document{{"verdict", verdict(rows)},
                        {"run", outlook_word(outlook)},
                        {"counts", std::move(counts)},
                        {"checks", std::move(checks)}};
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
    // Reached only by a value outside the enum, which then reads as a failure rather than as a
    // pass.
    return "fail";
}

// Only spaces and the letters A to Z change. Names that differ just in case, or in a space against
// an underscore, get the same id.
std::string check_id(std::string_view check) {
    std::string id;
    for (const char c : check) id += c == ' ' ? '_' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return id;
}

std::string present_checks(const std::vector<CheckRow>& rows, RunOutlook outlook, bool json) {
    return json ? json_form(rows, outlook) : text_form(rows, outlook);
}

void append_skipped(std::vector<CheckRow>& rows, std::initializer_list<std::string_view> checks,
                    std::string_view reason) {
    // The hint is empty and the time stays unset, so JSON shows null for both.
    for (const std::string_view check : checks)
        rows.push_back({std::string{check}, CheckStatus::Skip, std::string{reason}, {}});
}

}  // namespace admin_cli
