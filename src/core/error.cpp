#include "core/error.hpp"

#include "core/code_points.hpp"

#include <cstdio>
#include <utf8proc.h>

namespace admin_cli {
namespace {

struct KindInfo {
    std::string_view name;
    bool bare;
};

constexpr KindInfo kKinds[] = {
#define ADMIN_CLI_KIND_INFO(name, text) {#name, std::string_view{#text} == "bare"},
    ADMIN_CLI_ERROR_KINDS(ADMIN_CLI_KIND_INFO)
#undef ADMIN_CLI_KIND_INFO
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

std::string_view kind_name(ErrorKind kind) {
    return kKinds[static_cast<std::size_t>(kind)].name;
}

bool kind_is_bare(ErrorKind kind) {
    return kKinds[static_cast<std::size_t>(kind)].bare;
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
    for (const CodePoint& cp : CodePoints{text}) {
        if (!cp.valid()) {
            // Not UTF-8: show the raw byte rather than pass it through.
            append_hex_escape(out, "\\x", static_cast<unsigned char>(cp.bytes.front()), "");
            continue;
        }
        switch (cp.value) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case 0:
            out += "\\0";
            break;
        default:
            if (is_printable(cp.value)) {
                out.append(cp.bytes);
            } else {
                append_hex_escape(out, "\\u{", static_cast<unsigned>(cp.value), "}");
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace admin_cli
