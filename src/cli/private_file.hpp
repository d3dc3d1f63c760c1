#pragma once
// Files that name every managed account (saved plans, review pages) are written readable by
// their owner only.

#include <string>
#include <string_view>

namespace admin_cli {

// Writes `text` to `path` with mode 0600, also when the file existed with another mode; a
// symbolic link at `path` is refused. Fails with Io: "failed to write <what> `<path>`: <reason>".
void write_private_file(const std::string& path, std::string_view text, std::string_view what);

}  // namespace admin_cli
