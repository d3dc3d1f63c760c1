#pragma once
// The DER of a P-256 private key: PKCS#8 PrivateKeyInfo around a SEC1 ECPrivateKey.

#include "admin/der_reader.hpp"
#include "admin/p256.hpp"
#include "admin/secret_bytes.hpp"

#include <cstdint>
#include <span>

namespace admin_cli {

struct P256KeyPair {
    SecretBytes scalar;  // 32 bytes, big-endian
    p256::UncompressedPoint public_point;
};

// The form this program writes: 138 bytes, no curve parameters inside the SEC1 structure, the
// uncompressed public point, no attributes.
SecretBytes encode_pkcs8_p256(std::span<const std::uint8_t, p256::scalar_size> scalar,
                              const p256::UncompressedPoint& public_point);

// Accepts only id-ecPublicKey on prime256v1, a scalar of 24 to 32 octets with 0 < d < n, and an
// embedded public key (if any) equal to the derived one in the same form. Throws Crypto with the
// key file prefix.
P256KeyPair decode_pkcs8_p256(std::span<const std::uint8_t> der);

}  // namespace admin_cli
