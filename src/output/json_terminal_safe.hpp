#pragma once
// JSON meant for scripts is still often read on a terminal: the characters that could act on
// one or hide text are written as \u escapes there, which any JSON reader turns back into the
// same value.

#include <string>

namespace admin_cli {

// `json`, a UTF-8 JSON text, with every C1 control, DEL and invisible format or separator
// character (those core/terminal_text.hpp escapes) written as \uXXXX, a pair of them past the
// basic plane. C0 controls are escaped by every JSON writer already, and raw ones in the text
// are its own white space. Printable non-ASCII characters stay as UTF-8.
std::string terminal_safe_json(std::string json);

}  // namespace admin_cli
