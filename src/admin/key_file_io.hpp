#pragma once
// Blocking file work on the admin key file, meant to run on a worker thread.

#include "core/error.hpp"
#include "core/secret.hpp"

#include <string>
#include <string_view>

namespace admin_cli {

// Puts `text` at `path` without ever replacing an existing file: the text goes to a temporary
// file (mode 600) in the same directory, is synced to disk, and is then linked to `path`. When
// another process created `path` meanwhile, its file stays and this text is dropped. No
// temporary file is left behind. Throws Io with the system's description; creates no directory.
void create_key_file(const std::string& path, std::string_view text);

// The whole file as UTF-8 text. Throws Io "Failed to read admin key file: " and why.
SecretString read_key_file(const std::string& path);

// The error read_key_file throws, for a read that failed elsewhere (a lost worker thread).
CoreError key_file_read_error(std::string_view description);

}  // namespace admin_cli
