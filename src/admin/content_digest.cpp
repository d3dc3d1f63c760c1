/*
 * Hashes the body's exact bytes in one call and sets the digest's Base64, 44 characters for 32
 * bytes, between colons.
 */
#include "admin/content_digest.hpp"

#include "core/base64.hpp"

#include <openssl/sha.h>

#include <array>

namespace admin_cli {

std::string content_digest(std::string_view body) {
    std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest.data());
    return "sha-256=:" + base64_encode(digest) + ":";
}

}  // namespace admin_cli
