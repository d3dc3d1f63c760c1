#pragma once
// The result records of the admin methods, as decoded from the gateway's replies.

#include <cstdint>
#include <string>
#include <vector>

namespace admin_cli {

// A point in time since 1970-01-01T00:00:00Z.
struct Timestamp {
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;  // 0 to 999 999 999
    friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

enum class UserKind { Reg, Svc };

struct UserInfo {
    std::string login;
    std::uint8_t active = 0;
    UserKind kind = UserKind::Reg;
    Timestamp created;
    Timestamp last_login;
    std::vector<std::string> groups;
    friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

struct GroupInfo {
    std::string name;
    std::vector<std::string> users;
    friend bool operator==(const GroupInfo&, const GroupInfo&) = default;
};

struct AdminAppView {
    std::string name;
    std::string display_name;
    bool has_icon = false;
    bool allow_tokens = false;
    std::string url;
    std::vector<std::string> hosts;
    std::vector<std::string> allow_groups;
    bool hidden = false;
    friend bool operator==(const AdminAppView&, const AdminAppView&) = default;
};

struct TokenInfo {
    std::string token;
    std::uint64_t exp = 0;  // whole seconds since the epoch
    friend bool operator==(const TokenInfo&, const TokenInfo&) = default;
};

struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
};

}  // namespace admin_cli
