#pragma once
// The NIST P-256 operations the admin key needs: scalar checks, random scalars, the public
// point, and an OpenSSL key object for signing.

#include "admin/secret_bytes.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace admin_cli::p256 {

inline constexpr std::size_t scalar_size = 32;
inline constexpr std::size_t uncompressed_point_size = 65;
inline constexpr std::size_t compressed_point_size = 33;

using UncompressedPoint = std::array<std::uint8_t, uncompressed_point_size>;
using CompressedPoint = std::array<std::uint8_t, compressed_point_size>;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
// EVP_PKEY_free clears the private scalar inside OpenSSL's key object.
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// True when the 32 big-endian bytes are a usable private key: 0 < d < n.
bool is_valid_scalar(std::span<const std::uint8_t, scalar_size> scalar);

// Draws 32 random bytes until they form a valid scalar; never reduces modulo n, so every
// scalar is equally likely. Throws Crypto when the random source fails.
SecretBytes generate_scalar();

// d·G in the SEC1 form given (compressed or uncompressed), for a valid scalar.
std::vector<std::uint8_t> derive_public_point(std::span<const std::uint8_t, scalar_size> scalar, bool compressed);

// True when `encoding` is a SEC1 point encoding (compressed or uncompressed) of a curve point.
bool is_point_encoding(std::span<const std::uint8_t> encoding);

// The OpenSSL key pair for a valid scalar and its uncompressed public point.
PkeyPtr make_key_pair(std::span<const std::uint8_t, scalar_size> scalar, const UncompressedPoint& public_point);

}  // namespace admin_cli::p256
