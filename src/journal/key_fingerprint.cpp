/*
 * Hashes a public key's DER with SHA-256 and renders the digest as text. The overload for a P-256
 * point builds that DER from a constant prefix and the point, then hands it to the other overload,
 * so both name the same key alike.
 */
#include "journal/key_fingerprint.hpp"

#include "core/base64.hpp"
#include "core/error.hpp"

#include <openssl/evp.h>

#include <array>
#include <vector>

namespace admin_cli {
namespace {

// SEQUENCE { SEQUENCE { OID id-ecPublicKey, OID prime256v1 }, BIT STRING (0 unused bits) ... }
constexpr std::array<std::uint8_t, 26> kP256SpkiPrefix = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                                          0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                                          0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};

}  // namespace

std::string key_fingerprint(std::span<const std::uint8_t> spki_der) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(spki_der.data(), spki_der.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1)
        throw CoreError::crypto("SHA-256 of the admin key's public part failed");
    // Encodes only the bytes the digest filled, not the whole buffer: 32 bytes give 44 characters,
    // one of them padding, so 43 remain.
    std::string text = base64_encode(std::span<const std::uint8_t>{digest.data(), size});
    while (text.ends_with('=')) text.pop_back();
    return "SHA256:" + text;
}

std::string key_fingerprint(const p256::UncompressedPoint& point) {
    // DER puts lengths ahead of content, so a constant prefix fits only points of one fixed size.
    std::vector<std::uint8_t> der(kP256SpkiPrefix.begin(), kP256SpkiPrefix.end());
    der.insert(der.end(), point.begin(), point.end());
    return key_fingerprint(der);
}

}  // namespace admin_cli
