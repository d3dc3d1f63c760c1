#pragma once
// Whole-file reading with the error texts of the configuration loader.

#include <cstddef>
#include <string>

namespace admin_cli {

// Reads the file whole and checks it is UTF-8; throws Io with the file's path otherwise. A pipe
// is read until its writer closes it, however long that takes.
std::string read_text_file(const std::string& path);

// The file's bytes, at most `max_size` of them, unchecked: for a reader that names the line and
// column of a sequence that is not UTF-8.
std::string read_file_bytes(const std::string& path, std::size_t max_size);

}  // namespace admin_cli
