#pragma once
// The three lists a review reads, as the gateway returned them. Group membership is taken from
// the group list (a group and its members), the list the gateway grants access by.

#include "rpc/records.hpp"

#include <span>

namespace admin_cli {

struct ReviewLists {
    std::span<const UserInfo> users;
    std::span<const GroupInfo> groups;
    std::span<const AdminAppView> apps;
};

}  // namespace admin_cli
