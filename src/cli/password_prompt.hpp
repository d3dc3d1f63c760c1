#pragma once
// Asks for a password on the controlling terminal, never on the standard streams.

#include "core/secret.hpp"

#include <string>

namespace admin_cli {

// Writes "Password for user '<user>': " to /dev/tty and reads one line with echo off.
// Fails with Io: the system's text without a terminal, "unexpected end of file" when input
// ends before a line feed, "stream did not contain valid UTF-8" for other bytes.
SecretString prompt_password(const std::string& user);

// The line-ending and UTF-8 rules of the prompt, on bytes already read (including the line
// feed, if one came). Exposed for tests.
SecretString finish_password_line(std::string& line);

}  // namespace admin_cli
