/*
 * Reads the gateway's `auth` section into AuthConfig. The inner tables, for break-in protection,
 * tokens and passkeys, are defined first, and the auth table refers to them with std::cref, so one
 * call on the section's node reads the nested records too. Errors are not caught here.
 */
#include "config/gateway/auth.hpp"

#include "config/duration_value.hpp"
#include "config/count_value.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"

namespace admin_cli {
namespace {

// All five keys are required, so the section has to spell out its limits in full.
const RecordReader<BreakinProtection> kBreakinProtection{
    "breakin_protection", UnknownKeys::reject, Positional::refused, {
    key("max_records", &BreakinProtection::max_records, read_count, required),
    key("window", &BreakinProtection::window, read_duration, required),
    key("ip_score", &BreakinProtection::ip_score, read_non_negative_integer, required),
    key("user_score", &BreakinProtection::user_score, read_non_negative_integer, required),
    key("captcha_threshold", &BreakinProtection::captcha_threshold, read_non_negative_integer, required),
}};

const RecordReader<TokensConfig> kTokens{"tokens", UnknownKeys::reject, Positional::refused, {
    key("key_file", &TokensConfig::key_file, read_text, required),
    key("expire", &TokensConfig::expire, read_duration, required),
    key("max_bearer_expire", &TokensConfig::max_bearer_expire, read_duration),
    key("domain", &TokensConfig::domain, read_text),
    key("cookie", &TokensConfig::cookie, read_text),
    key("stick_to_ip", &TokensConfig::stick_to_ip, read_boolean),
}};

// Unlike its neighbours this table ignores unknown keys: a misspelt `timeout` raises no error and
// its value has no effect.
const RecordReader<PasskeysConfig> kPasskeys{"passkeys", UnknownKeys::ignore, Positional::refused, {
    key("max_reg_challenges", &PasskeysConfig::max_reg_challenges, read_count, required),
    key("max_auth_challenges", &PasskeysConfig::max_auth_challenges, read_count, required),
    key("max_auth_challenges_per_ip", &PasskeysConfig::max_auth_challenges_per_ip, read_count),
    key("timeout", &PasskeysConfig::timeout, read_duration),
    key("check_login_present", &PasskeysConfig::check_login_present, read_boolean),
}};

// The order of definition matters: the tables referred to must be constructed before this one and
// outlive it. `passkeys` may be left out, while `breakin_protection` and `tokens` may not.
const RecordReader<AuthConfig> kAuth{"auth", UnknownKeys::reject, Positional::refused, {
    key("authenticator", &AuthConfig::authenticator, read_authenticator),
    key("breakin_protection", &AuthConfig::breakin_protection, std::cref(kBreakinProtection), required),
    key("www_root", &AuthConfig::www_root, read_text, required),
    key("tokens", &AuthConfig::tokens, std::cref(kTokens), required),
    key("passkeys", &AuthConfig::passkeys, std::cref(kPasskeys)),
    key("reply_401_to_user_agents", &AuthConfig::reply_401_to_user_agents, read_text_list),
}};

}  // namespace

AuthConfig read_auth_section(const toml::node& value) { return kAuth(value); }

}  // namespace admin_cli
