#pragma once
// The text of an admin key file: one PEM block labelled "PRIVATE KEY" holding PKCS#8 DER.

#include "admin/pkcs8_p256.hpp"
#include "core/secret.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace admin_cli {

// Base64 in lines of 64 characters, every line ending in LF.
SecretString encode_key_file_text(std::span<const std::uint8_t> der);

// Throws Crypto "Failed to parse token key file as PKCS#8 PEM: " and what is wrong.
P256KeyPair decode_key_file_text(std::string_view text);

}  // namespace admin_cli
