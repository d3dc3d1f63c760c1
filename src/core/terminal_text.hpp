#pragma once
// The one form in which text from outside (the gateway, files, the command line) reaches a
// terminal: control characters, bytes that are not UTF-8 and the invisible characters that
// reorder or hide text are written as visible escapes, so that such text can neither drive the
// terminal nor look like other text. Every other character, accents, CJK and emoji included,
// is kept as it is.
//
// The escapes are those of the error report: "\n", "\r", "\t" and "\0" for their controls,
// "\u{202e}" for any other escaped character (its code point in hex), and "\xff" for a byte
// that is not UTF-8. All are printable ASCII, so escaping twice changes nothing more.

#include "core/code_points.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace admin_cli {

// `text` with every character that could act on a terminal or hide text written escaped.
std::string terminal_safe_text(std::string_view text);

// True when terminal_safe_text would leave `text` as it is.
bool is_terminal_safe(std::string_view text);

// True for what is shown escaped: a byte that is not UTF-8 (-1), a C0 or C1 control, DEL, a
// format character (bidi embeddings, overrides, isolates and marks, zero-width characters,
// the byte order mark, soft hyphen, tag characters) and the line and paragraph separators.
bool needs_terminal_escape(std::int32_t cp);

// Appends the escape of `cp`, whatever it is.
void append_terminal_escape(std::string& out, const CodePoint& cp);

}  // namespace admin_cli
