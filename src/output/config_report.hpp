#pragma once
// What `config check` prints: the file read, its shape and the settings a run would use.

#include "config/config_shape.hpp"
#include "config/config_warnings.hpp"
#include "config/load.hpp"

#include <string>
#include <vector>

namespace admin_cli {

// One `name: value` line per setting, values aligned, in a fixed order:
//   file, shape, url, key_file ("none" when absent), key_file_exists (yes/no), timeout
//   (exact seconds with an "s", such as "10s" or "2.5s").
// A value that is empty, starts or ends with a space, or holds a double quote, a backslash, a
// control or other non-printable character or bytes that are not UTF-8 is written as a
// double-quoted string with backslash escapes, so that every setting stays on its line.
// Then one `warning:` line per warning: the key in backquotes, a colon and the warning.
// With `json` the same as one object in that member order (key_file null when absent, the
// time-out as whole seconds and nanoseconds, `warnings` a list of objects with `key` and
// `text`); with `silent` nothing.
std::string present_configuration(const LoadedConfiguration& loaded, bool key_file_exists,
                                  const std::vector<ConfigWarning>& warnings, bool json, bool silent);

// Why a file fits neither shape, for the lines after the error report: one indented line per
// reason, or with `json` a list of objects with `shape`, `key`, `line`, `column` (null when the
// position is unknown), `problem`, `expected` and `suggestion` (null when there is none).
std::string present_config_reasons(const std::vector<ConfigReason>& reasons, bool json);

}  // namespace admin_cli
