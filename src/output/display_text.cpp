/*
 * Cleans text for the terminal and measures the columns it takes. Both functions answer plain
 * ASCII by a quick byte test and decode code points for the rest; display_width expects text that
 * printable_text has already cleaned.
 */
#include "output/display_text.hpp"

#include "core/code_points.hpp"
#include "core/terminal_text.hpp"

#include <utf8proc.h>

#include <algorithm>

namespace admin_cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool is_plain_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\n'; });
}

}  // namespace

std::string printable_text(std::string_view text) {
    // Most cells are plain ASCII and need no decoding.
    if (is_plain_ascii(text)) return std::string{text};
    std::string out;
    out.reserve(text.size());
    for (const CodePoint cp : CodePoints{text}) {
        // What fails this test is either replaced, if invalid or a control character, or else
        // escaped, so its code point stays readable.
        if (cp.value == '\n' || !needs_terminal_escape(cp.value)) {
            out += cp.bytes;
        } else if (!cp.valid() || utf8proc_category(cp.value) == UTF8PROC_CATEGORY_CC) {
            out += kReplacement;
        } else {
            append_terminal_escape(out, cp);
        }
    }
    return out;
}

std::size_t display_width(std::string_view printable_line) {
    // In plain ASCII one byte is one column. A line feed would be counted as well, so pass one
    // line at a time.
    if (is_plain_ascii(printable_line)) return printable_line.size();
    std::size_t width = 0;
    for (const CodePoint cp : CodePoints{printable_line}) {
        // An invalid byte is shown as U+FFFD, one column wide.
        width += cp.valid() ? static_cast<std::size_t>(utf8proc_charwidth(cp.value)) : 1;
    }
    return width;
}

}  // namespace admin_cli
