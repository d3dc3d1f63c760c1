#pragma once
// Base64 with the standard alphabet and '=' padding.

#include "core/secret.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace admin_cli {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// The same for secret material (a key's DER, proxy credentials): the text is wiped on release.
SecretString base64_encode_secret(std::span<const std::uint8_t> bytes);

}  // namespace admin_cli
