#pragma once
// The admin key as `ssh-keygen -l` names a key: "SHA256:" and the unpadded Base64 of the SHA-256
// of the public key's DER SubjectPublicKeyInfo, so that an auditor can match a journal line to
// the key an operator holds.

#include "admin/p256.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace admin_cli {

std::string key_fingerprint(std::span<const std::uint8_t> spki_der);

// The SubjectPublicKeyInfo of a P-256 public point: id-ecPublicKey with prime256v1, then the
// uncompressed point.
std::string key_fingerprint(const p256::UncompressedPoint& point);

}  // namespace admin_cli
