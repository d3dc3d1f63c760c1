#pragma once
// What `config check` prints: the file read, its shape and the settings a run would use.

#include "config/load.hpp"

#include <string>

namespace admin_cli {

// One `name: value` line per setting, values aligned, in a fixed order:
//   file, shape, url, key_file ("none" when absent), key_file_exists (yes/no), timeout
//   (exact seconds with an "s", such as "10s" or "2.5s").
// A value that is empty, starts or ends with a space, or holds a double quote, a backslash, a
// control or other non-printable character or bytes that are not UTF-8 is written as a
// double-quoted string with backslash escapes, so that every setting stays on its line.
// With `json` the same as one object in that member order (key_file null when absent, the
// time-out as whole seconds and nanoseconds); with `silent` nothing.
std::string present_configuration(const LoadedConfiguration& loaded, bool key_file_exists, bool json, bool silent);

}  // namespace admin_cli
