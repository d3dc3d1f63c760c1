#pragma once
// Reason phrases of HTTP status codes, for messages about unexpected replies.

#include <string>
#include <string_view>

namespace admin_cli {

// The registered reason phrase of `code`, or "<unknown status code>" when it has none.
std::string_view status_reason(unsigned code);

// The code and its reason phrase: "401 Unauthorized".
std::string status_line(unsigned code);

}  // namespace admin_cli
