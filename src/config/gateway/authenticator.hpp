#pragma once
// The back end that checks user names and passwords: one of five kinds, each with its own
// parameter record.

#include "config/duration.hpp"

#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace admin_cli {

struct PasswordPolicy {
    std::uint64_t min_length = 8;
    bool require_uppercase = false;
    bool require_lowercase = false;
    bool require_digit = false;
    bool require_special = false;

    friend bool operator==(const PasswordPolicy&, const PasswordPolicy&) = default;
};

struct NoAuthenticator {
    friend bool operator==(const NoAuthenticator&, const NoAuthenticator&) = default;
};

struct HtpasswdAuthenticator {
    std::string path;
    friend bool operator==(const HtpasswdAuthenticator&, const HtpasswdAuthenticator&) = default;
};

struct DbAuthenticator {
    std::optional<PasswordPolicy> policy;  // absent differs from a policy of defaults
    friend bool operator==(const DbAuthenticator&, const DbAuthenticator&) = default;
};

enum class DirectoryProvider { generic, msad, authentik };

// Holds the service account's password as written in the file. The client only checks the
// file and never prints a configuration record, so the value goes nowhere.
struct DirectoryAuthenticator {
    std::string path;
    std::string service_user;
    std::string service_password;
    std::string url;
    bool starttls = false;
    std::optional<std::string> ca;
    bool no_tls_verify = false;
    DirectoryProvider provider = DirectoryProvider::generic;
    Duration timeout{10, 0};
    std::uint64_t pool_size = 1;
    std::uint64_t auth_pool_size = 1;

    friend bool operator==(const DirectoryAuthenticator&, const DirectoryAuthenticator&) = default;
};

struct PlatformAuthenticator {
    std::vector<std::string> auth_svcs;
    std::optional<Duration> timeout;
    friend bool operator==(const PlatformAuthenticator&, const PlatformAuthenticator&) = default;
};

using AuthenticatorConfig = std::variant<NoAuthenticator, HtpasswdAuthenticator, DbAuthenticator,
                                         DirectoryAuthenticator, PlatformAuthenticator>;

// A table {kind, params} or a two-element array [kind, params].
AuthenticatorConfig read_authenticator(const toml::node& value);

}  // namespace admin_cli
