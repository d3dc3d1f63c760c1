#include "core/error.hpp"

#include <array>
#include <cstdio>
#include <utf8proc.h>

namespace admin_cli {
namespace {

constexpr std::array<std::string_view, 13> kKindNames = {
    "AppAlreadyExists", "HostAlreadyExists", "Io", "Failed", "NotImplemented",
    "Crypto", "AccessDenied", "AccessDeniedMoreDataRequired", "RpcMethodNotFound",
    "InvalidData", "NotFound", "Database", "Timeout",
};

bool is_printable(utf8proc_int32_t cp) {
    if (cp == ' ') return true;
    switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_CO:
        case UTF8PROC_CATEGORY_CN:
        case UTF8PROC_CATEGORY_ZS:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
            return false;
        default:
            return true;
    }
}

void append_hex_escape(std::string& out, const char* prefix, unsigned value, const char* suffix) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%s%x%s", prefix, value, suffix);
    out += buffer;
}

}  // namespace

std::string_view kind_name(ErrorKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

bool kind_is_bare(ErrorKind kind) {
    return kind == ErrorKind::AppAlreadyExists || kind == ErrorKind::HostAlreadyExists ||
           kind == ErrorKind::NotImplemented || kind == ErrorKind::Timeout;
}

CoreError::CoreError(ErrorKind kind) : kind_(kind) {}

CoreError::CoreError(ErrorKind kind, std::string text)
    : kind_(kind), text_(kind_is_bare(kind) ? std::string{} : std::move(text)) {}

std::string CoreError::report() const {
    std::string out{kind_name(kind_)};
    if (!kind_is_bare(kind_)) {
        out += '(';
        out += quote_escaped(text_);
        out += ')';
    }
    return out;
}

std::string quote_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t pos = 0;
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (pos < size) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t len = utf8proc_iterate(bytes + pos, size - pos, &cp);
        if (len < 0) {
            // Not UTF-8: show the raw byte rather than pass it through.
            append_hex_escape(out, "\\x", bytes[pos], "");
            ++pos;
            continue;
        }
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (is_printable(cp)) {
                    out.append(text.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(len)));
                } else {
                    append_hex_escape(out, "\\u{", static_cast<unsigned>(cp), "}");
                }
        }
        pos += len;
    }
    out += '"';
    return out;
}

}  // namespace admin_cli
