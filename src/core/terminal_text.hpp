#pragma once
// The one form in which text from outside (the gateway, files, the command line) reaches a
// terminal: nothing in it can drive the terminal or hide or reorder what is shown.

#include <string>
#include <string_view>

namespace admin_cli {

// `text` with every character that could act on a terminal written visibly escaped; every
// other printable character is kept as it is.
std::string terminal_safe_text(std::string_view text);

// True when terminal_safe_text would leave `text` as it is.
bool is_terminal_safe(std::string_view text);

}  // namespace admin_cli
