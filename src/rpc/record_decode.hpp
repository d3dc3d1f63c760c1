#pragma once
// Decodes the `result` of each admin method into its record. Every refusal throws
// CoreError::invalid_data with a message that names the offending place, such as
// "result[1].active: expected an integer from 0 to 255, found 300".

#include "rpc/records.hpp"

#include <nlohmann/json.hpp>

#include <vector>

namespace admin_cli {

// Methods that return nothing answer exactly null.
void decode_nothing(const nlohmann::json& result);
// Any object (members ignored) or an empty array.
Empty decode_empty(const nlohmann::json& result);
std::vector<AdminAppView> decode_app_list(const nlohmann::json& result);
std::vector<GroupInfo> decode_group_list(const nlohmann::json& result);
std::vector<UserInfo> decode_user_list(const nlohmann::json& result);
TokenInfo decode_token_info(const nlohmann::json& result);

}  // namespace admin_cli
