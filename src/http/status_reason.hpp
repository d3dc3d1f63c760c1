#pragma once
// Reason phrases of HTTP status codes, for messages about unexpected replies.

#include <string_view>

namespace admin_cli {

// The registered reason phrase of `code`, or "<unknown status code>" when it has none.
std::string_view status_reason(unsigned code);

}  // namespace admin_cli
