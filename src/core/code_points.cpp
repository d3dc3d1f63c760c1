/*
 * Decodes the leading UTF-8 sequence with utf8proc; a failed decode still yields one byte, so the
 * CodePoints iterator keeps moving forward.
 */
#include "core/code_points.hpp"

#include <utf8proc.h>

namespace admin_cli {

CodePoint first_code_point(std::string_view text) noexcept {
    utf8proc_int32_t value = -1;
    const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                         static_cast<utf8proc_ssize_t>(text.size()), &value);
    if (length <= 0) return {-1, text.substr(0, 1)};
    return {value, text.substr(0, static_cast<std::size_t>(length))};
}

}  // namespace admin_cli
