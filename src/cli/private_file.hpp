#pragma once
// Files that name every managed account (saved plans, review pages) are written readable by
// their owner only.

#include "core/error.hpp"

#include <string>
#include <string_view>

namespace admin_cli {

// "<what> `<path>` is not a regular file; name a regular file or a new one"
CoreError not_regular_file(std::string_view what, const std::string& path);

enum class PrivateTarget {
    AnyFile,      // a pipe or a device too (a page written to /dev/stdout)
    RegularOnly,  // opened without waiting, and refused unless a regular file
};

// Writes `text` to `path` with mode 0600, also when the file existed with another mode; a
// symbolic link at `path` is refused. Fails with Io: "failed to write <what> `<path>`: <reason>",
// or for RegularOnly with "<what> `<path>` is not a regular file; ...".
void write_private_file(const std::string& path, std::string_view text, std::string_view what,
                        PrivateTarget target = PrivateTarget::AnyFile);

}  // namespace admin_cli
