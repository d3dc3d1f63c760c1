#include "state/toml_text.hpp"

#include "core/ascii.hpp"
#include "core/code_points.hpp"
#include "core/terminal_text.hpp"

#include <algorithm>
#include <cstdio>

namespace admin_cli {

std::string toml_basic_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // Runs of printable ASCII, most of any name, are copied whole.
    const auto plain = [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; };
    while (!text.empty()) {
        const auto run = static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), plain) - text.begin());
        out.append(text.substr(0, run));
        text.remove_prefix(run);
        if (text.empty()) break;
        const CodePoint cp = first_code_point(text);
        text.remove_prefix(cp.bytes.size());
        switch (cp.value) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\r':
            out += "\\r";
            continue;
        default:
            break;
        }
        // What a terminal would act on or hide is written as its code point, so the file is
        // safe to `cat` and reads back the same. A byte that is not UTF-8 has no TOML form and
        // stays as it is: the reader then names its line and column.
        if (cp.valid() && needs_terminal_escape(cp.value)) {
            char escaped[16];
            if (cp.value <= 0xffff) {
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(cp.value));
            } else {
                std::snprintf(escaped, sizeof escaped, "\\U%08X", static_cast<unsigned>(cp.value));
            }
            out += escaped;
        } else {
            out += cp.bytes;
        }
    }
    out += '"';
    return out;
}

std::string toml_key(std::string_view name) {
    const bool bare = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '-';
    });
    return bare ? std::string{name} : toml_basic_string(name);
}

}  // namespace admin_cli
