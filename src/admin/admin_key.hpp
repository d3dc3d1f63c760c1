#pragma once
// The administrator's P-256 key pair.

#include <string>

namespace admin_cli {

class AdminKey {
public:
    // TODO(key file): holds the OpenSSL key; move-only, wiped on release.
};

// Loads the key file at `path`, creating it with a new key when it does not exist.
AdminKey load_admin_key(const std::string& path);

}  // namespace admin_cli
