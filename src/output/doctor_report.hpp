#pragma once
// What `doctor` prints: one row per check with its status, what it found and, when something
// is wrong, what to do about it; with -j the same as one object for monitoring.

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace admin_cli {

enum class CheckStatus { Ok, Warn, Fail, Skip };

// A value a check found, for machines: a number, a text, or null when not known.
struct CheckValue {
    std::string name;  // "http_status", "proxy", ...
    std::variant<std::monostate, std::int64_t, std::string> value;
};

struct CheckRow {
    CheckRow() = default;
    CheckRow(std::string check, CheckStatus status, std::string detail, std::string hint)
        : check(std::move(check)), status(status), detail(std::move(detail)), hint(std::move(hint)) {}

    std::string check;  // "configuration", "endpoint", ...
    CheckStatus status = CheckStatus::Ok;
    std::string detail;                             // what was found
    std::string hint;                               // one line, for warn and fail only
    std::optional<std::chrono::milliseconds> time;  // what the check took, unless skipped
    std::vector<CheckValue> values;
};

// What the rows say about a run with this configuration.
enum class RunOutlook { Works, Fails, NotTried };

// Appends one skipped row per check, each for `reason`.
void append_skipped(std::vector<CheckRow>& rows, std::initializer_list<std::string_view> checks,
                    std::string_view reason);

// "ok", "warn", "fail", "skip".
std::string_view status_name(CheckStatus status);

// A check's name as an identifier without spaces: "admin call" is "admin_call", "TLS" "tls".
std::string check_id(std::string_view check);

// Text: one line per check (name, status and detail in aligned columns) and, on warn and fail,
// an indented "hint: " line below it, and a closing line that counts the rows by status and
// says what a run does. Bytes that would break a line or the terminal are escaped. With `json`,
// one pretty object: the verdict (the worst status), the run's outlook, the counts, and per
// check its id, name, status, time in ms, detail, hint (null when there is none) and values.
std::string present_checks(const std::vector<CheckRow>& rows, RunOutlook outlook, bool json);

}  // namespace admin_cli
