#pragma once
// What the gateway holds now, as three list calls return it, and its fingerprint.

#include "rpc/records.hpp"

#include <string>
#include <vector>

namespace admin_cli {

struct LiveState {
    std::vector<UserInfo> users;  // only login and kind are used
    std::vector<GroupInfo> groups;
    std::vector<AdminAppView> apps;  // only name and allow_groups are used
};

// Hex SHA-256 over the group/member pairs, the login/kind pairs and the apps' allow_groups in
// a canonical order, so that list order, log-ins, `active` and time stamps do not change it.
std::string live_fingerprint(const LiveState& live);

}  // namespace admin_cli
