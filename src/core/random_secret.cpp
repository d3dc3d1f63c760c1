/*
 * Draws bytes from OpenSSL's random generator and writes them as Base64 or hex text, throwing when
 * none can be had.
 */
#include "core/random_secret.hpp"

#include "core/base64.hpp"
#include "core/error.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace admin_cli {
namespace {

std::vector<std::uint8_t> random_bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // RAND_bytes takes an int, so a larger count is refused before the cast could change it.
    if (count > INT_MAX || RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw CoreError::crypto("The system's random source gave no random bytes");
    return bytes;
}

}  // namespace

SecretString random_password(std::size_t bytes) {
    std::vector<std::uint8_t> raw = random_bytes(bytes);
    SecretString password = base64_encode_secret(raw);
    // A vector frees its memory without clearing it.
    OPENSSL_cleanse(raw.data(), raw.size());
    return password;
}

std::string random_hex(std::size_t bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : random_bytes(bytes)) {
        // High half first: 0x3f becomes "3f".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xf];
    }
    return text;
}

}  // namespace admin_cli
