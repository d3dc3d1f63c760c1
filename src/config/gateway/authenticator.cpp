#include "config/gateway/authenticator.hpp"

namespace admin_cli {
namespace {

[[noreturn]] void fail_authenticator(const std::string& reason) {
    throw CoreError::invalid_data("authenticator: " + reason);
}

// The kinds by name, each with the reader of its parameter record. Kind "none" has none: no
// value, an empty table included, stands for it.
struct AuthenticatorKind {
    std::string_view name;
    AuthenticatorConfig (*read_params)(const toml::node& params);
};

constexpr AuthenticatorKind kAuthenticatorKinds[] = {
    {"none", nullptr},
    {"htpasswd", [](const toml::node& params) -> AuthenticatorConfig { return kHtpasswdParams(params); }},
    {"db", [](const toml::node& params) -> AuthenticatorConfig { return kDbParams(params); }},
    {"ldap", [](const toml::node& params) -> AuthenticatorConfig { return kDirectoryParams(params); }},
    {"vantor", [](const toml::node& params) -> AuthenticatorConfig { return kPlatformParams(params); }},
};
static_assert(std::size(kAuthenticatorKinds) == std::variant_size_v<AuthenticatorConfig>);

AuthenticatorConfig read_kind(const toml::node& kind, const toml::node* params) {
    const auto* name = kind.as_string();
    if (name == nullptr) fail_authenticator("kind must be a string");
    const std::string_view text = name->get();
    for (const AuthenticatorKind& entry : kAuthenticatorKinds) {
        if (entry.name != text) continue;
        if (entry.read_params == nullptr) {
            if (params != nullptr) fail_authenticator("kind `none` takes no params");
            return NoAuthenticator{};
        }
        if (params == nullptr) fail_authenticator("missing field `params`");
        return entry.read_params(*params);
    }
    fail_authenticator("unknown kind `" + std::string{text} + "`");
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
