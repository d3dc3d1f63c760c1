#pragma once
// The state file: a TOML document with `service_users`, `[groups.NAME]` (`members`,
// `exclusive`) and `[prune]` (`groups`, `service_users`), read with the configuration's
// reader, so an unknown key is refused with its place and the key it was probably meant to be.

#include "state/desired_state.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace admin_cli {

// The largest state file read, and so the largest export written: room for an export of a
// gateway with a few million users (one of a million users is about 24 MB).
inline constexpr std::size_t kMaxStateFileSize = std::size_t{64} * 1024 * 1024;

// Parses and reads a whole state file. Any failure throws CoreError InvalidData whose text
// names the line and column, the key path and, for an unknown key, the near key:
//   "state file, line 4, column 1: `groups.ops.membrs`: unknown field `membrs`
//    (did you mean `members`?)" (one line). Bytes that are not UTF-8 are reported at their line
// and column.
DesiredState read_state_text(std::string_view text);

// The hex SHA-256 of the file's bytes, as a saved plan records it.
std::string state_file_hash(std::string_view text);

}  // namespace admin_cli
