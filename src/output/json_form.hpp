#pragma once
// The --json form of the result records: pretty JSON written straight from the records, members
// in declaration order, two spaces of indentation per level.

#include <string>
#include <vector>

#include "rpc/records.hpp"

namespace admin_cli {

// Each returns the whole text, ending in a line feed. Throws CoreError (InvalidData) when a
// time stamp's nanosecond count does not fit 64 bits or a text is not UTF-8.
std::string json_text(const std::vector<AdminAppView>& apps);
std::string json_text(const std::vector<GroupInfo>& groups);
std::string json_text(const std::vector<UserInfo>& users);
std::string json_text(const TokenInfo& token);

}  // namespace admin_cli
