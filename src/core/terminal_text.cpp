#include "core/terminal_text.hpp"

#include <cstdio>

namespace admin_cli {

std::string terminal_safe_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

bool is_terminal_safe(std::string_view text) {
    return terminal_safe_text(text) == text;
}

}  // namespace admin_cli
