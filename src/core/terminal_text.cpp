#include "core/terminal_text.hpp"

#include <utf8proc.h>

#include <algorithm>

namespace admin_cli {
namespace {

bool is_plain_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7F; });
}

void append_hex(std::string& out, std::uint32_t value) {
    constexpr char kDigits[] = "0123456789abcdef";
    int shift = 28;
    while (shift > 0 && (value >> shift) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

bool needs_terminal_escape(std::int32_t cp) {
    if (cp < 0) return true;
    if (cp < 0x80) return cp < 0x20 || cp == 0x7F;
    // Every format character is invisible or changes how its neighbours show. That includes
    // the zero-width joiners inside emoji sequences and Persian words; a name must not hide
    // what it is made of, so they show too.
    switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return true;
    default:
        return false;
    }
}

void append_terminal_escape(std::string& out, const CodePoint& cp) {
    if (!cp.valid()) {
        // Never an ASCII byte, so always two digits.
        out += "\\x";
        append_hex(out, static_cast<unsigned char>(cp.bytes.front()));
        return;
    }
    switch (cp.value) {
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    case 0:
        out += "\\0";
        return;
    default:
        out += "\\u{";
        append_hex(out, static_cast<std::uint32_t>(cp.value));
        out += '}';
    }
}

std::string terminal_safe_text(std::string_view text) {
    // Names and words are mostly plain ASCII and need no decoding.
    if (is_plain_ascii(text)) return std::string{text};
    std::string out;
    out.reserve(text.size() + 16);
    for (const CodePoint& cp : CodePoints{text}) {
        if (needs_terminal_escape(cp.value))
            append_terminal_escape(out, cp);
        else
            out += cp.bytes;
    }
    return out;
}

bool is_terminal_safe(std::string_view text) {
    if (is_plain_ascii(text)) return true;
    for (const CodePoint& cp : CodePoints{text})
        if (needs_terminal_escape(cp.value)) return false;
    return true;
}

}  // namespace admin_cli
