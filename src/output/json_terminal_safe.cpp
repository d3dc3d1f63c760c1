#include "output/json_terminal_safe.hpp"

#include "core/code_points.hpp"
#include "core/terminal_text.hpp"

#include <algorithm>
#include <cstdint>

namespace admin_cli {
namespace {

void append_unit(std::string& out, std::uint32_t unit) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
}

}  // namespace

std::string terminal_safe_json(std::string json) {
    // Everything below DEL is either escaped already or the text's own structure.
    if (std::ranges::none_of(json, [](char c) { return static_cast<unsigned char>(c) >= 0x7F; })) return json;
    std::string out;
    out.reserve(json.size() + 16);
    for (const CodePoint& cp : CodePoints{json}) {
        if (!cp.valid() || cp.value < 0x7F || !needs_terminal_escape(cp.value)) {
            out += cp.bytes;
        } else if (cp.value < 0x10000) {
            append_unit(out, static_cast<std::uint32_t>(cp.value));
        } else {
            const auto above = static_cast<std::uint32_t>(cp.value) - 0x10000;
            append_unit(out, 0xD800 + (above >> 10));
            append_unit(out, 0xDC00 + (above & 0x3FF));
        }
    }
    return out;
}

}  // namespace admin_cli
