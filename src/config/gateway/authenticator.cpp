/*
 * Turns a TOML value into one alternative of the AuthenticatorConfig variant. read_authenticator
 * takes the kind and the params out of either accepted shape and hands them to read_kind, which
 * finds the kind in a table of names and calls the reader stored there. Failures are thrown as
 * ConfigReadError, and catch blocks on the way out add the step that leads to the offending part,
 * then rethrow the same object. Place remembers which shape was used, so that the step is a key or
 * an index.
 */
#include "config/gateway/authenticator.hpp"

namespace admin_cli {
namespace {

// The kinds by name, each with the reader of its parameter record. Kind "none" has none: no
// value, an empty table included, stands for it.
struct AuthenticatorKind {
    std::string_view name;
    // Null marks a kind without params; read_kind tests for it before calling.
    AuthenticatorConfig (*read_params)(const toml::node& params);
};

// The lambdas capture nothing, so they convert to plain function pointers, and each wraps its
// reader's own record type in the variant.
constexpr AuthenticatorKind kAuthenticatorKinds[] = {
    {"none", nullptr},
    {"htpasswd", [](const toml::node& params) -> AuthenticatorConfig { return kHtpasswdParams(params); }},
    {"db", [](const toml::node& params) -> AuthenticatorConfig { return kDbParams(params); }},
    {"ldap", [](const toml::node& params) -> AuthenticatorConfig { return kDirectoryParams(params); }},
    {"vantor", [](const toml::node& params) -> AuthenticatorConfig { return kPlatformParams(params); }},
};
// Compares counts only: a new variant alternative without a row here stops the build, but a row
// paired with the wrong reader does not.
static_assert(std::size(kAuthenticatorKinds) == std::variant_size_v<AuthenticatorConfig>);

constexpr std::string_view kSettingForm = "a table of `kind` and `params`, or an array of the kind and its params";

std::string kind_names() {
    std::string names = "one of";
    for (const AuthenticatorKind& entry : kAuthenticatorKinds) names += " `" + std::string{entry.name} + "`";
    return names;
}

// Where the kind and the params stand: their keys in the table form, their indexes in the array.
struct Place {
    bool in_array;
    void enter(ConfigReadError& error, std::string_view key, std::size_t index) const {
        if (in_array) {
            error.enter_index(index);
        } else {
            error.enter_key(key);
        }
    }
};

[[noreturn]] void fail(const std::string& reason, std::string problem, std::string expected, const toml::node& where) {
    ConfigReadError error{"authenticator: " + reason, std::move(problem), std::move(expected)};
    error.locate(where.source());
    throw error;
}

AuthenticatorConfig read_kind(const toml::node& holder, const toml::node& kind, const toml::node* params, Place place) {
    const auto* name = kind.as_string();
    const std::string_view text = name != nullptr ? std::string_view{name->get()} : std::string_view{};
    for (const AuthenticatorKind& entry : kAuthenticatorKinds) {
        // A kind that is not a string matches no row, so the loop runs out and the code after it
        // reports the wrong type.
        if (name == nullptr || entry.name != text) continue;
        if (entry.read_params == nullptr) {
            // An array has exactly two elements by the time it gets here, so `none` can be written
            // only as a table: `{kind = "none"}` succeeds, `["none", {}]` fails.
            if (params != nullptr) {
                try {
                    fail("kind `none` takes no params", "present for kind `none`", "no params for kind `none`",
                         *params);
                } catch (ConfigReadError& error) {
                    place.enter(error, "params", 1);
                    throw;
                }
            }
            return NoAuthenticator{};
        }
        // Only the table form can get here. There is no params node to point at, so the error
        // takes the position of the whole value.
        if (params == nullptr) {
            try {
                fail("missing field `params`", "missing key", "the parameter table of kind `" + std::string{text} + '`',
                     holder);
            } catch (ConfigReadError& error) {
                place.enter(error, "params", 1);
                throw;
            }
        }
        try {
            return entry.read_params(*params);
        } catch (ConfigReadError& error) {
            // The reader's exception passes through here on its way out, so the `params` step is
            // entered after any steps the reader added itself.
            error.locate(params->source());
            place.enter(error, "params", 1);
            error.add_progress(1);
            throw;
        }
    }
    try {
        if (name == nullptr) {
            fail("kind must be a string", "found " + std::string{kind_of(kind)}, kind_names(), kind);
        }
        fail("unknown kind `" + std::string{text} + "`", "unknown kind `" + std::string{text} + '`', kind_names(),
             kind);
    } catch (ConfigReadError& error) {
        place.enter(error, "kind", 0);
        throw;
    }
}

}  // namespace

AuthenticatorConfig read_authenticator(const toml::node& value) {
    if (const auto* table = value.as_table()) {
        // Keys are checked before the test for a missing kind, so `{knd = "db"}` is reported as an
        // unknown field.
        for (const auto& [name, member] : *table) {
            if (name != "kind" && name != "params") {
                ConfigReadError error{"authenticator: unknown field `" + std::string{name.str()} + "`", "unknown key",
                                      "one of `kind`, `params`"};
                error.locate(name.source());
                error.enter_key(name.str());
                throw error;
            }
        }
        const toml::node* kind = table->get("kind");
        if (kind == nullptr) {
            ConfigReadError error{"authenticator: missing field `kind`", "missing key", kind_names()};
            error.locate(value.source());
            error.enter_key("kind");
            throw error;
        }
        return read_kind(value, *kind, table->get("params"), Place{false});
    }
    if (const auto* array = value.as_array()) {
        // This check must come before the element access below, which relies on indexes 0 and 1
        // being present.
        if (array->size() != 2) {
            fail("expected an array of kind and params", std::to_string(array->size()) + " elements",
                 "two elements: the kind and its params", value);
        }
        return read_kind(value, (*array)[0], array->get(1), Place{true});
    }
    fail("expected a table or an array", "found " + std::string{kind_of(value)}, std::string{kSettingForm}, value);
}

}  // namespace admin_cli
