#include "output/display_text.hpp"

#include <algorithm>
#include <utf8proc.h>

namespace admin_cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Calls `visit(codepoint, bytes)` for each character; an invalid byte is visited alone with
// the code point -1.
template <typename Visit>
void for_each_char(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_ssize_t pos = 0;
    while (pos < size) {
        utf8proc_int32_t cp = -1;
        utf8proc_ssize_t len = utf8proc_iterate(bytes + pos, size - pos, &cp);
        if (len <= 0) {
            cp = -1;
            len = 1;
        }
        visit(cp, text.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(len)));
        pos += len;
    }
}

bool is_plain_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\n'; });
}

}  // namespace

std::string printable_text(std::string_view text) {
    // Most cells are plain ASCII and need no decoding.
    if (is_plain_ascii(text)) return std::string{text};
    std::string out;
    out.reserve(text.size());
    for_each_char(text, [&out](utf8proc_int32_t cp, std::string_view bytes) {
        const bool control = cp < 0 || (cp != '\n' && utf8proc_category(cp) == UTF8PROC_CATEGORY_CC);
        out += control ? kReplacement : bytes;
    });
    return out;
}

std::size_t display_width(std::string_view printable_line) {
    if (is_plain_ascii(printable_line)) return printable_line.size();
    std::size_t width = 0;
    for_each_char(printable_line, [&width](utf8proc_int32_t cp, std::string_view) {
        // An invalid byte is shown as U+FFFD, one column wide.
        width += cp < 0 ? 1 : static_cast<std::size_t>(utf8proc_charwidth(cp));
    });
    return width;
}

}  // namespace admin_cli
