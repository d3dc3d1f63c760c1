#pragma once
// Whole-file reading with the error texts of the configuration loader.

#include <string>

namespace admin_cli {

// The operating system's description of an error number, as every Io failure words it.
std::string system_error_text(int error_number);

// Reads the file whole and checks it is UTF-8; throws Io with the file's path otherwise.
std::string read_text_file(const std::string& path);

}  // namespace admin_cli
