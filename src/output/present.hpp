#pragma once
// What each command writes to the standard output. Every function returns the whole text,
// built in memory, so that the caller writes it at once; failures throw CoreError and leave
// nothing half written.

#include <string>
#include <vector>

#include "rpc/records.hpp"

namespace admin_cli {

// For commands whose result carries no data: "OK", "null" with --json, nothing with --silent.
std::string present_nothing(bool json, bool silent);

std::string present_apps(const std::vector<AdminAppView>& apps, bool json);
std::string present_groups(const std::vector<GroupInfo>& groups, bool json);
std::string present_users(const std::vector<UserInfo>& users, bool json);

// The token block; throws CoreError (Failed) "Invalid expiration time: ..." when `exp` has no
// local date.
std::string present_token(const TokenInfo& token, bool json);

}  // namespace admin_cli
