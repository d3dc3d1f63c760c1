/*
 * Builds the one-line report of an error from its kind and text. A table indexed by the kind's
 * enumerator value supplies the printed name and decides whether a text is kept at all. A kept
 * text is quoted one code point at a time, and what is not printable is escaped.
 */
#include "core/error.hpp"

#include "core/code_points.hpp"
#include "core/terminal_text.hpp"

#include <utf8proc.h>

namespace admin_cli {
namespace {

struct KindInfo {
    std::string_view name;
    bool bare;
};

// Expanded from the same list as the enumeration, so the entry at an enumerator's value describes
// that enumerator.
constexpr KindInfo kKinds[] = {
#define ADMIN_CLI_KIND_INFO(name, text) {#name, std::string_view{#text} == "bare"},
    ADMIN_CLI_ERROR_KINDS(ADMIN_CLI_KIND_INFO)
#undef ADMIN_CLI_KIND_INFO
};

bool is_printable(utf8proc_int32_t cp) {
    // The ordinary space belongs to category ZS, which is refused below, so it has to pass first.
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
        // Both characters are printable, so the next branch would let them through without a
        // backslash.
        if (cp.value == '"' || cp.value == '\\') {
            out += '\\';
            out += cp.bytes;
        } else if (cp.valid() && is_printable(cp.value)) {
            out += cp.bytes;
        } else {
            append_terminal_escape(out, cp);
        }
    }
    out += '"';
    return out;
}

}  // namespace admin_cli
