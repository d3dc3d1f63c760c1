#include "core/unicode_text.hpp"

#include <utf8proc.h>

namespace admin_cli {

std::optional<CodePoint> code_point_at(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return std::nullopt;
    utf8proc_int32_t cp = 0;
    const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + offset),
                                         static_cast<utf8proc_ssize_t>(text.size() - offset), &cp);
    if (length <= 0) return std::nullopt;
    return CodePoint{cp, static_cast<std::size_t>(length)};
}

bool is_valid_utf8(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto cp = code_point_at(text, offset);
        if (!cp) return false;
        offset += cp->length;
    }
    return true;
}

bool is_unicode_whitespace(std::int32_t cp) {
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
    std::size_t begin = 0;
    while (const auto cp = code_point_at(text, begin)) {
        if (!is_unicode_whitespace(cp->value)) break;
        begin += cp->length;
    }
    // Scan forward to find the end of the last non-blank code point: UTF-8 cannot be
    // decoded backwards with utf8proc.
    std::size_t end = begin;
    for (std::size_t offset = begin; const auto cp = code_point_at(text, offset);) {
        offset += cp->length;
        if (!is_unicode_whitespace(cp->value)) end = offset;
    }
    return text.substr(begin, end - begin);
}

}  // namespace admin_cli
