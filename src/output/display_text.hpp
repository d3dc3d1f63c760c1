#pragma once
// Text from the gateway made safe and measurable for a terminal.

#include <cstddef>
#include <string>
#include <string_view>

namespace admin_cli {

// Replaces every control character except the line feed (escape sequences, tabs, carriage
// returns) and every byte that is not UTF-8 with U+FFFD, and writes the invisible characters
// that reorder or hide text in their terminal-safe escape, so that a gateway value can neither
// drive the operator's terminal, pass for another name, nor break the column alignment.
std::string printable_text(std::string_view text);

// Columns a line of printable text occupies: East Asian wide and full-width characters count
// two, combining marks and other zero-width characters none.
std::size_t display_width(std::string_view printable_line);

}  // namespace admin_cli
