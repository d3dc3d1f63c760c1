#include "core/unicode_text.hpp"

#include "core/code_points.hpp"

#include <utf8proc.h>

#include <algorithm>

namespace admin_cli {

bool is_valid_utf8(std::string_view text) {
    // Files are mostly ASCII, which needs no decoding: only the rest goes through the decoder.
    const auto is_ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    for (auto at = std::find_if_not(text.begin(), text.end(), is_ascii); at != text.end();
         at = std::find_if_not(at, text.end(), is_ascii)) {
        const CodePoint cp = first_code_point(text.substr(static_cast<std::size_t>(at - text.begin())));
        if (!cp.valid()) return false;
        at += static_cast<std::ptrdiff_t>(cp.bytes.size());
    }
    return true;
}

bool is_unicode_whitespace(std::int32_t cp) {
    if (cp < 0) return false;
    if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
    switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return true;
    default:
        return false;
    }
}

bool is_unicode_numeric(std::int32_t cp) {
    if (cp < 0) return false;
    switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    // Forward only (UTF-8 is not decoded backwards here): skip the leading blanks, then keep
    // the end of the last code point that is not one. An invalid byte is not white space.
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (const CodePoint& cp : CodePoints{text}) {
        if (is_unicode_whitespace(cp.value)) continue;
        const auto offset = static_cast<std::size_t>(cp.bytes.data() - text.data());
        begin = std::min(begin, offset);
        end = offset + cp.bytes.size();
    }
    return begin >= end ? std::string_view{} : text.substr(begin, end - begin);
}

}  // namespace admin_cli
