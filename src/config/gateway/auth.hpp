/*
 * Holds the records of the authentication section and the tables that read them. The inner records
 * come first, AuthConfig gathers them, and kAuth ties each key to its member and reader, passing
 * nested sections to the tables above it. Member initialisers are the defaults for keys not marked
 * required; for required keys they are just starting values.
 */
#pragma once
// The gateway's authentication section: authenticator, break-in protection, tokens, passkeys.

#include "config/count_value.hpp"
#include "core/duration.hpp"
#include "config/duration_value.hpp"
#include "config/gateway/authenticator.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"

#include "config/toml.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace admin_cli {

// The zeros are not defaults a file can rely on, as the table below requires all five keys.
struct BreakinProtection {
    std::uint32_t max_records = 0;
    Duration window;
    std::uint64_t ip_score = 0;
    std::uint64_t user_score = 0;
    std::uint64_t captcha_threshold = 0;

    friend bool operator==(const BreakinProtection&, const BreakinProtection&) = default;
};

inline const RecordReader<BreakinProtection> kBreakinProtection{
    "breakin_protection",
    UnknownKeys::reject,
    Positional::refused,
    {
        key("max_records", &BreakinProtection::max_records, read_count, required),
        key("window", &BreakinProtection::window, read_duration, required),
        key("ip_score", &BreakinProtection::ip_score, read_non_negative_integer, required),
        key("user_score", &BreakinProtection::user_score, read_non_negative_integer, required),
        key("captcha_threshold", &BreakinProtection::captcha_threshold, read_non_negative_integer, required),
    }};

struct TokensConfig {
    std::string key_file;
    Duration expire;
    // This is 365 days. The text "365d" gives the same value, but "1y" is 365.25 days and so six
    // hours longer.
    Duration max_bearer_expire{31'536'000, 0};
    std::optional<std::string> domain;
    std::string cookie = "token";
    bool stick_to_ip = false;

    friend bool operator==(const TokensConfig&, const TokensConfig&) = default;
};

// `key_file` and `expire` must be given; the other four keys may be left out.
inline const RecordReader<TokensConfig> kTokens{
    "tokens",
    UnknownKeys::reject,
    Positional::refused,
    {
        key("key_file", &TokensConfig::key_file, read_text, required),
        key("expire", &TokensConfig::expire, read_duration, required),
        key("max_bearer_expire", &TokensConfig::max_bearer_expire, read_duration),
        key("domain", &TokensConfig::domain, read_text),
        key("cookie", &TokensConfig::cookie, read_text),
        key("stick_to_ip", &TokensConfig::stick_to_ip, read_boolean),
    }};

// The section itself is optional, but once present it must set `max_reg_challenges` and
// `max_auth_challenges`.
struct PasskeysConfig {
    std::uint32_t max_reg_challenges = 0;
    std::uint32_t max_auth_challenges = 0;
    // Optional so that a limit not given differs from a limit of 0.
    std::optional<std::uint32_t> max_auth_challenges_per_ip;
    Duration timeout{60, 0};
    bool check_login_present = true;

    friend bool operator==(const PasskeysConfig&, const PasskeysConfig&) = default;
};

// Unknown keys are ignored, so a misspelt required key still shows up as missing, but a misspelt
// optional one goes unnoticed.
inline const RecordReader<PasskeysConfig> kPasskeys{
    "passkeys",
    UnknownKeys::ignore,
    Positional::refused,
    {
        key("max_reg_challenges", &PasskeysConfig::max_reg_challenges, read_count, required),
        key("max_auth_challenges", &PasskeysConfig::max_auth_challenges, read_count, required),
        key("max_auth_challenges_per_ip", &PasskeysConfig::max_auth_challenges_per_ip, read_count),
        key("timeout", &PasskeysConfig::timeout, read_duration),
        key("check_login_present", &PasskeysConfig::check_login_present, read_boolean),
    }};

struct AuthConfig {
    AuthenticatorConfig authenticator;  // kind "none" by default
    BreakinProtection breakin_protection;
    std::string www_root;
    TokensConfig tokens;
    // Stays without a value when the file has no such section, which is not an error.
    std::optional<PasskeysConfig> passkeys;
    // Starts with three patterns, not empty, so a default AuthConfig already carries them.
    std::vector<std::string> reply_401_to_user_agents{"curl/*", "Wget/*", "git/*"};

    friend bool operator==(const AuthConfig&, const AuthConfig&) = default;
};

// std::cref refers to the tables above, so they have to be initialised before this one; inline
// variables defined in this order in one header are.
inline const RecordReader<AuthConfig> kAuth{
    "auth",
    UnknownKeys::reject,
    Positional::refused,
    {
        key("authenticator", &AuthConfig::authenticator, read_authenticator),
        key("breakin_protection", &AuthConfig::breakin_protection, std::cref(kBreakinProtection), required),
        key("www_root", &AuthConfig::www_root, read_text, required),
        key("tokens", &AuthConfig::tokens, std::cref(kTokens), required),
        key("passkeys", &AuthConfig::passkeys, std::cref(kPasskeys)),
        key("reply_401_to_user_agents", &AuthConfig::reply_401_to_user_agents, read_text_list),
    }};

}  // namespace admin_cli
