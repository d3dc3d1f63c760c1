#include "core/base64.hpp"

#include <openssl/evp.h>

namespace admin_cli {
namespace {

// Sized once to the exact length, so a secret text is never reallocated and copied.
void encode_into(std::string& text, std::span<const std::uint8_t> bytes) {
    text.assign(4 * ((bytes.size() + 2) / 3) + 1, '\0');  // EVP_EncodeBlock adds a NUL
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    encode_into(text, bytes);
    return text;
}

SecretString base64_encode_secret(std::span<const std::uint8_t> bytes) {
    SecretString text;
    encode_into(text.buffer(), bytes);
    return text;
}

}  // namespace admin_cli
