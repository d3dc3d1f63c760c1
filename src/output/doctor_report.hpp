#pragma once
// What `doctor` prints: one row per check with its status, what it found and, when something
// is wrong, what to do about it.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

enum class CheckStatus { Ok, Warn, Fail, Skip };

struct CheckRow {
    std::string check;  // "configuration", "endpoint", ...
    CheckStatus status = CheckStatus::Ok;
    std::string detail;  // what was found
    std::string hint;    // one line, for warn and fail only
};

// Appends one skipped row per check, each for `reason`.
void append_skipped(std::vector<CheckRow>& rows, std::initializer_list<std::string_view> checks,
                    std::string_view reason);

// "ok", "warn", "fail", "skip".
std::string_view status_name(CheckStatus status);

// Text: one line per check (name, status and detail in aligned columns) and, on warn and fail,
// an indented "hint: " line below it, and a closing line that counts the rows by status. Bytes
// that would break a line or the terminal are escaped. With `json`, a pretty array of {check, status, detail, hint} objects, hint null when
// there is none.
std::string present_checks(const std::vector<CheckRow>& rows, bool json);

}  // namespace admin_cli
