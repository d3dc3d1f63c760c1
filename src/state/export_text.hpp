#pragma once
// The state file that describes the live state exactly: its groups with every member and its
// service users, so that planning it against the same state changes nothing.

#include "core/duration.hpp"
#include "state/live_state.hpp"

#include <string>
#include <string_view>

namespace admin_cli {

// Groups and service users byte-sorted, one member per line, names written as TOML basic
// strings (quoted keys for group names) with escapes, the URL and the time (UTC, RFC 3339) in a
// leading comment. Apps are not exported. `url` is written terminal- and comment-safe, and so
// is every name (escaped as TOML reads it back). Throws Failed when the text would be larger than
// kMaxStateFileSize.
std::string export_state_text(const LiveState& live, std::string_view url, Duration now);

}  // namespace admin_cli
