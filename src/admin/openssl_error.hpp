#pragma once
// Turns OpenSSL's error queue into a description for a CoreError.

#include <string>
#include <string_view>

namespace admin_cli {

// The reason of the most recent queued OpenSSL error, or `fallback` when the queue is empty.
// Empties the queue, so a stale error never shows up in a later message.
std::string take_openssl_error(std::string_view fallback);

}  // namespace admin_cli
