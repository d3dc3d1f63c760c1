/*
 * Sizes a string for OpenSSL's block encoder, then trims it to the length reported: 4 bytes
 * reserve 9 characters and keep 8.
 */
#include "admin/base64.hpp"

#include <openssl/evp.h>

namespace admin_cli {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');  // EVP_EncodeBlock adds a NUL
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace admin_cli
