#pragma once
// The state file: a TOML document with `service_users`, `[groups.NAME]` (`members`,
// `exclusive`) and `[prune]` (`groups`, `service_users`), read with the configuration's
// reader, so an unknown key is refused with its place and the key it was probably meant to be.

#include "state/desired_state.hpp"

#include <string>
#include <string_view>

namespace admin_cli {

// Parses and reads a whole state file. Any failure throws CoreError InvalidData whose text
// names the line and column, the key path and, for an unknown key, the near key:
//   "state file, line 4, column 1: `groups.ops.membrs`: unknown field `membrs`
//    (did you mean `members`?)" (one line).
DesiredState read_state_text(std::string_view text);

// The hex SHA-256 of the file's bytes, as a saved plan records it.
std::string state_file_hash(std::string_view text);

}  // namespace admin_cli
