#pragma once
// Small gateway lists for the review tests.

#include "review/review_lists.hpp"

#include <string>
#include <vector>

namespace admin_cli::review_fixture {

inline UserInfo user(std::string login, UserKind kind = UserKind::Reg, std::uint64_t last_login = 1'000,
                     std::uint8_t active = 1) {
    return {std::move(login), active, kind, {5, 0}, {last_login, 0}, {}};
}

inline AdminAppView app(std::string name, std::vector<std::string> allow_groups, std::vector<std::string> hosts = {}) {
    return {std::move(name), "", false, false, "http://x/", std::move(hosts), std::move(allow_groups), false};
}

struct Lists {
    std::vector<UserInfo> users;
    std::vector<GroupInfo> groups;
    std::vector<AdminAppView> apps;
    ReviewLists view() const { return {users, groups, apps}; }
};

}  // namespace admin_cli::review_fixture
