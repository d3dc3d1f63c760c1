#pragma once
// The peer's own words as a report or a log record carries them: bounded, and marked where cut.

#include <string>
#include <string_view>

namespace admin_cli {

// At most kPeerExcerptLimit bytes of `text`, cut before a UTF-8 sequence that would not fit,
// with "…" after it when something was cut.
std::string peer_words(std::string_view text);

}  // namespace admin_cli
