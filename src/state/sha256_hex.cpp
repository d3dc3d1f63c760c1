/*
 * Hashes bytes through OpenSSL's EVP interface: the constructor starts the digest, update feeds it
 * in pieces and hex_digest finishes it, after which the object takes no more input.
 */
#include "state/sha256_hex.hpp"

#include "core/error.hpp"

#include <openssl/evp.h>

namespace admin_cli {

// A constructor that throws runs no destructor, so the context is freed here first;
// EVP_MD_CTX_free accepts null.
Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (context_ == nullptr || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context_);
        throw CoreError::crypto("SHA-256 is not available");
    }
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(context_);
}

void Sha256::update(std::string_view bytes) {
    if (EVP_DigestUpdate(context_, bytes.data(), bytes.size()) != 1) throw CoreError::crypto("SHA-256 failed");
}

std::string Sha256::hex_digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_, digest, &length) != 1) throw CoreError::crypto("SHA-256 failed");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0x3a gives '3', then 'a'.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xf];
    }
    return hex;
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.hex_digest();
}

}  // namespace admin_cli
