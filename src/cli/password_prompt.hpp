#pragma once
// Asks for a password on the controlling terminal, never on the standard streams.

#include "core/secret.hpp"

#include <string>

namespace admin_cli {

// Writes "Password for user '<user>': " to /dev/tty and reads one line with echo off.
// Ctrl-Z stops the job with echo restored; once continued, it asks again.
// Fails with Io: the system's text without a terminal, "unexpected end of file" when input
// ends before a line feed, "stream did not contain valid UTF-8" for other bytes.
SecretString prompt_password(const std::string& user);

}  // namespace admin_cli
