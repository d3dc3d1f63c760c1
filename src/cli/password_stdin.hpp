#pragma once
// Reads a password from standard input, for scripts that provision users without a terminal.
// The secret never goes on the command line, where other users could see it.

#include "core/secret.hpp"

#include <cstddef>
#include <string>

namespace admin_cli {

// The most standard input may hold, final line ending included.
inline constexpr std::size_t kPasswordInputLimit = 64 * 1024;

// Reads `fd` to its end and returns the password it holds (see password_from_input). Fails with
// Io and the system's text when reading fails, and with Failed when the input is over the limit.
SecretString read_password_input(int fd);

// Applies the rules of the input to bytes already read: one final line feed, and a carriage
// return right before it, are dropped; the rest must be UTF-8 (Io "stream did not contain valid
// UTF-8", as at the prompt) and hold no other line feed or carriage return (Failed, with a text
// that does not repeat the input). An empty password is allowed.
SecretString password_from_input(SecretString input);

}  // namespace admin_cli
