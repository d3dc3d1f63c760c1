#pragma once
// Secrets made here from the operating system's random source.

#include "core/secret.hpp"

#include <cstddef>
#include <string>

namespace admin_cli {

// A password nobody knows: `bytes` random bytes as Base64 (48 bytes make 64 characters). The
// random bytes are wiped before this returns. Fails with Crypto when no randomness is to be had.
SecretString random_password(std::size_t bytes = 48);

// `bytes` random bytes as lower-case hex: identifiers, not secrets.
std::string random_hex(std::size_t bytes);

}  // namespace admin_cli
