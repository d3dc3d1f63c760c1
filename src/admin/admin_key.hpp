#pragma once
// The administrator's P-256 key pair.

#include "admin/p256.hpp"

#include <openssl/evp.h>

#include <optional>
#include <string>

namespace admin_cli {

class AdminKey {
  public:
    // `key` must hold the private scalar whose public point is `public_point`.
    AdminKey(p256::PkeyPtr key, const p256::UncompressedPoint& public_point);
    AdminKey(AdminKey&&) noexcept = default;
    AdminKey& operator=(AdminKey&&) noexcept = default;
    AdminKey(const AdminKey&) = delete;
    AdminKey& operator=(const AdminKey&) = delete;

    // For signing; owned by this key.
    EVP_PKEY* openssl_key() const noexcept { return key_.get(); }
    // 0x04, X, Y.
    const p256::UncompressedPoint& public_point() const noexcept { return public_point_; }
    // 0x02 or 0x03 (Y even or odd), then X.
    p256::CompressedPoint compressed_public_point() const noexcept;

  private:
    p256::PkeyPtr key_;
    p256::UncompressedPoint public_point_;
};

// Loads the key file at `path`, creating it with a new key when it does not exist. The key
// returned is always the one read back from the file.
AdminKey load_admin_key(const std::string& path);

// Reads the existing key file at `path` and never creates one; fails like load_admin_key.
AdminKey read_admin_key(const std::string& path);
// Loads the key file at `path` only when something is there; never creates one. For callers
// that must leave no trace, such as shell completion.
std::optional<AdminKey> load_existing_admin_key(const std::string& path);

}  // namespace admin_cli
