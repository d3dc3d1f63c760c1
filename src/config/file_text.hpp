#pragma once
// Whole-file reading with the error texts of the configuration loader.

#include <string>

namespace admin_cli {

// Reads the file whole and checks it is UTF-8; throws Io with the file's path otherwise. A pipe
// is read until its writer closes it, however long that takes.
std::string read_text_file(const std::string& path);

}  // namespace admin_cli
