#include "config/gateway/authenticator.hpp"

#include "config/duration_value.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"

namespace admin_cli {
namespace {

constexpr std::pair<std::string_view, DirectoryProvider> kProviders[] = {
    {"generic", DirectoryProvider::generic},
    {"msad", DirectoryProvider::msad},
    {"authentik", DirectoryProvider::authentik},
};

const RecordReader<PasswordPolicy> kPasswordPolicy{"policy", UnknownKeys::ignore, Positional::refused, {
    key("min_length", &PasswordPolicy::min_length, read_non_negative_integer),
    key("require_uppercase", &PasswordPolicy::require_uppercase, read_boolean),
    key("require_lowercase", &PasswordPolicy::require_lowercase, read_boolean),
    key("require_digit", &PasswordPolicy::require_digit, read_boolean),
    key("require_special", &PasswordPolicy::require_special, read_boolean),
}};

const RecordReader<HtpasswdAuthenticator> kHtpasswd{"htpasswd", UnknownKeys::reject, Positional::refused, {
    key("path", &HtpasswdAuthenticator::path, read_text, required),
}};

const RecordReader<DbAuthenticator> kDb{"db", UnknownKeys::reject, Positional::refused, {
    key("policy", &DbAuthenticator::policy, std::cref(kPasswordPolicy)),
}};

const RecordReader<DirectoryAuthenticator> kDirectory{"ldap", UnknownKeys::ignore, Positional::refused, {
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

const RecordReader<PlatformAuthenticator> kPlatform{"vantor", UnknownKeys::reject, Positional::refused, {
    key("auth_svcs", &PlatformAuthenticator::auth_svcs, read_text_list, required),
    key("timeout", &PlatformAuthenticator::timeout, read_duration),
}};

[[noreturn]] void fail_authenticator(const std::string& reason) {
    throw CoreError::invalid_data("authenticator: " + reason);
}

// Kind "none" takes no parameters at all: no value, an empty table included, stands for it.
AuthenticatorConfig read_kind(const toml::node& kind, const toml::node* params) {
    const auto* name = kind.as_string();
    if (name == nullptr) fail_authenticator("kind must be a string");
    const std::string_view text = name->get();
    if (text == "none") {
        if (params != nullptr) fail_authenticator("kind `none` takes no params");
        return NoAuthenticator{};
    }
    if (text != "htpasswd" && text != "db" && text != "ldap" && text != "vantor") {
        fail_authenticator("unknown kind `" + std::string{text} + "`");
    }
    if (params == nullptr) fail_authenticator("missing field `params`");
    if (text == "htpasswd") return kHtpasswd(*params);
    if (text == "db") return kDb(*params);
    if (text == "ldap") return kDirectory(*params);
    return kPlatform(*params);
}

}  // namespace

AuthenticatorConfig read_authenticator(const toml::node& value) {
    if (const auto* table = value.as_table()) {
        for (const auto& [name, member] : *table) {
            if (name != "kind" && name != "params") {
                fail_authenticator("unknown field `" + std::string{name.str()} + "`");
            }
        }
        const toml::node* kind = table->get("kind");
        if (kind == nullptr) fail_authenticator("missing field `kind`");
        return read_kind(*kind, table->get("params"));
    }
    if (const auto* array = value.as_array()) {
        if (array->size() != 2) fail_authenticator("expected an array of kind and params");
        return read_kind((*array)[0], array->get(1));
    }
    fail_authenticator("expected a table or an array");
}

}  // namespace admin_cli
