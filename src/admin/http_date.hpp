#pragma once
// HTTP dates in the IMF-fixdate form, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace admin_cli {

// UTC, to the whole second, English names whatever the locale. Throws Failed for a time before
// 1970, which the form cannot hold.
std::string format_http_date(std::chrono::system_clock::time_point time);

// Reads an IMF-fixdate as a peer sends it; nothing for any other text.
std::optional<std::chrono::system_clock::time_point> parse_http_date(std::string_view text);

}  // namespace admin_cli
