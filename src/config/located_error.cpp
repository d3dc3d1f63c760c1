/*
 * Turns a byte offset into a line and column by looking only at the text before it; an offset past
 * the end counts as the end.
 */
#include "config/located_error.hpp"

#include <algorithm>

namespace admin_cli {

TextPosition position_in(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    const std::size_t last_break = before.rfind('\n');
    TextPosition at;
    at.line = static_cast<std::uint32_t>(1 + std::count(before.begin(), before.end(), '\n'));
    // In "ab\ncd", offset 4 has 4 bytes before it with the break at index 2, so the column is 4 -
    // 2 = 2.
    at.column = static_cast<std::uint32_t>(last_break == std::string_view::npos ? before.size() + 1
                                                                                : before.size() - last_break);
    return at;
}

}  // namespace admin_cli
