#pragma once
// The gateway's authentication section: authenticator, break-in protection, tokens, passkeys.

#include "config/duration.hpp"
#include "config/gateway/authenticator.hpp"

#include "config/toml.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace admin_cli {

struct BreakinProtection {
    std::uint32_t max_records = 0;
    Duration window;
    std::uint64_t ip_score = 0;
    std::uint64_t user_score = 0;
    std::uint64_t captcha_threshold = 0;

    friend bool operator==(const BreakinProtection&, const BreakinProtection&) = default;
};

struct TokensConfig {
    std::string key_file;
    Duration expire;
    Duration max_bearer_expire{31'536'000, 0};
    std::optional<std::string> domain;
    std::string cookie = "token";
    bool stick_to_ip = false;

    friend bool operator==(const TokensConfig&, const TokensConfig&) = default;
};

struct PasskeysConfig {
    std::uint32_t max_reg_challenges = 0;
    std::uint32_t max_auth_challenges = 0;
    std::optional<std::uint32_t> max_auth_challenges_per_ip;
    Duration timeout{60, 0};
    bool check_login_present = true;

    friend bool operator==(const PasskeysConfig&, const PasskeysConfig&) = default;
};

struct AuthConfig {
    AuthenticatorConfig authenticator;  // kind "none" by default
    BreakinProtection breakin_protection;
    std::string www_root;
    TokensConfig tokens;
    std::optional<PasskeysConfig> passkeys;
    std::vector<std::string> reply_401_to_user_agents{"curl/*", "Wget/*", "git/*"};

    friend bool operator==(const AuthConfig&, const AuthConfig&) = default;
};

AuthConfig read_auth_section(const toml::node& value);

}  // namespace admin_cli
