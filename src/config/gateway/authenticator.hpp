/*
 * Defines a record for each kind of authenticator and, for the kinds that take params, a
 * RecordReader that binds TOML keys to the record's fields. A key marked required must be present;
 * for the others the member initializer serves as the default. The readers differ in how they
 * treat unknown keys, so a misspelt key is an error for some kinds and passes silently for others.
 * read_authenticator picks the reader by kind and returns its record inside the
 * AuthenticatorConfig variant.
 */
#pragma once
// The back end that checks user names and passwords: one of five kinds, each with its own
// parameter record.

#include "config/count_value.hpp"
#include "core/duration.hpp"
#include "config/duration_value.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"

#include "config/toml.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace admin_cli {

// With no key set, the policy asks for a minimum length of 8 and for none of the character
// classes.
struct PasswordPolicy {
    std::uint64_t min_length = 8;
    bool require_uppercase = false;
    bool require_lowercase = false;
    bool require_digit = false;
    bool require_special = false;

    friend bool operator==(const PasswordPolicy&, const PasswordPolicy&) = default;
};

// Unknown keys are ignored, so a misspelt one has no effect: `min_lenght = 12` leaves min_length
// at 8. The table around the policy is stricter, as kDbParams rejects unknown keys.
inline const RecordReader<PasswordPolicy> kPasswordPolicy{
    "policy",
    UnknownKeys::ignore,
    Positional::refused,
    {
        key("min_length", &PasswordPolicy::min_length, read_non_negative_integer),
        key("require_uppercase", &PasswordPolicy::require_uppercase, read_boolean),
        key("require_lowercase", &PasswordPolicy::require_lowercase, read_boolean),
        key("require_digit", &PasswordPolicy::require_digit, read_boolean),
        key("require_special", &PasswordPolicy::require_special, read_boolean),
    }};

// Stands first in the variant, so a default-constructed AuthenticatorConfig holds it. The
// comparison is needed even without fields, because comparing variants compares their
// alternatives.
struct NoAuthenticator {
    friend bool operator==(const NoAuthenticator&, const NoAuthenticator&) = default;
};

struct HtpasswdAuthenticator {
    std::string path;
    friend bool operator==(const HtpasswdAuthenticator&, const HtpasswdAuthenticator&) = default;
};

// The only key is required, so an empty params table is an error for this kind.
inline const RecordReader<HtpasswdAuthenticator> kHtpasswdParams{
    "htpasswd",
    UnknownKeys::reject,
    Positional::refused,
    {
        key("path", &HtpasswdAuthenticator::path, read_text, required),
    }};

struct DbAuthenticator {
    std::optional<PasswordPolicy> policy;  // absent differs from a policy of defaults
    friend bool operator==(const DbAuthenticator&, const DbAuthenticator&) = default;
};

// Params `{}` leave policy empty, while `{policy = {}}` stores a PasswordPolicy of defaults, and
// the two records compare unequal. The policy reader is held by reference, so kPasswordPolicy must
// be defined above and outlive this reader.
inline const RecordReader<DbAuthenticator> kDbParams{
    "db",
    UnknownKeys::reject,
    Positional::refused,
    {
        key("policy", &DbAuthenticator::policy, std::cref(kPasswordPolicy)),
    }};

enum class DirectoryProvider { generic, msad, authentik };

// choice_of takes its accepted words from this table. A new enumerator needs a row here before a
// file can select it.
inline constexpr std::pair<std::string_view, DirectoryProvider> kProviders[] = {
    {"generic", DirectoryProvider::generic},
    {"msad", DirectoryProvider::msad},
    {"authentik", DirectoryProvider::authentik},
};

// Holds the service account's password as written in the file. The client only checks the
// file and never prints a configuration record, so the value goes nowhere.
struct DirectoryAuthenticator {
    // The four texts down to url are required keys, so a record that was read without error has
    // had each of them set from the file.
    std::string path;
    std::string service_user;
    std::string service_password;
    std::string url;
    bool starttls = false;
    std::optional<std::string> ca;
    bool no_tls_verify = false;
    DirectoryProvider provider = DirectoryProvider::generic;
    Duration timeout{10, 0};
    // The two pool sizes are independent: `pool_size = 5` alone leaves auth_pool_size at 1.
    std::uint64_t pool_size = 1;
    std::uint64_t auth_pool_size = 1;

    friend bool operator==(const DirectoryAuthenticator&, const DirectoryAuthenticator&) = default;
};

// With unknown keys ignored, a misspelt optional key is dropped: `start_tls = true` leaves
// starttls false. A misspelt required key still fails, because the right name is then missing.
inline const RecordReader<DirectoryAuthenticator> kDirectoryParams{
    "ldap",
    UnknownKeys::ignore,
    Positional::refused,
    {
        key("path", &DirectoryAuthenticator::path, read_text, required),
        key("service_user", &DirectoryAuthenticator::service_user, read_text, required),
        key("service_password", &DirectoryAuthenticator::service_password, read_text, required),
        key("url", &DirectoryAuthenticator::url, read_text, required),
        key("starttls", &DirectoryAuthenticator::starttls, read_boolean),
        key("ca", &DirectoryAuthenticator::ca, read_text),
        key("no_tls_verify", &DirectoryAuthenticator::no_tls_verify, read_boolean),
        key("provider", &DirectoryAuthenticator::provider, choice_of(kProviders)),
        key("timeout", &DirectoryAuthenticator::timeout, read_duration),
        key("pool_size", &DirectoryAuthenticator::pool_size, read_non_negative_integer),
        key("auth_pool_size", &DirectoryAuthenticator::auth_pool_size, read_non_negative_integer),
    }};

struct PlatformAuthenticator {
    std::vector<std::string> auth_svcs;
    // Has no default of its own, unlike the directory time-out: an absent key stays visible as an
    // empty optional.
    std::optional<Duration> timeout;
    friend bool operator==(const PlatformAuthenticator&, const PlatformAuthenticator&) = default;
};

// Unknown keys are rejected here, so a misspelt `timeout` is reported rather than taken as absent.
inline const RecordReader<PlatformAuthenticator> kPlatformParams{
    "vantor",
    UnknownKeys::reject,
    Positional::refused,
    {
        key("auth_svcs", &PlatformAuthenticator::auth_svcs, read_text_list, required),
        key("timeout", &PlatformAuthenticator::timeout, read_duration),
    }};

using AuthenticatorConfig = std::variant<NoAuthenticator, HtpasswdAuthenticator, DbAuthenticator,
                                         DirectoryAuthenticator, PlatformAuthenticator>;

// A table {kind, params} or a two-element array [kind, params].
AuthenticatorConfig read_authenticator(const toml::node& value);

}  // namespace admin_cli
