#pragma once
// Decodes the `result` of each admin method into its records, driven by the record
// declarations, while the reply is still being read. Every refusal throws
// CoreError::invalid_data with a message that names the offending place, such as
// "result[1].active: expected an integer from 0 to 255, found 300".

#include "rpc/json_events.hpp"
#include "rpc/records.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace admin_cli {

// Sends the events of one result value to the decoder it is given, e.g. by reading a reply.
using ResultFeed = std::function<void(JsonEvents&)>;

// What methods that return nothing decode into: they answer exactly null.
struct NoResult {};

// Runs `feed` with the decoder for Result and returns what it decoded: NoResult, Empty (any
// object, members ignored, or an empty array), TokenInfo, or a list of AdminAppView, GroupInfo
// or UserInfo.
template <class Result>
Result decode_result(const ResultFeed& feed);

// The same for a result already held as a value.
void decode_nothing(const nlohmann::json& result);
Empty decode_empty(const nlohmann::json& result);
std::vector<AdminAppView> decode_app_list(const nlohmann::json& result);
std::vector<GroupInfo> decode_group_list(const nlohmann::json& result);
std::vector<UserInfo> decode_user_list(const nlohmann::json& result);
TokenInfo decode_token_info(const nlohmann::json& result);

}  // namespace admin_cli
