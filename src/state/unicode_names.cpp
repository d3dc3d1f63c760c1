/*
 * Brings names to NFC with utf8proc and builds the other checks on that. is_nfc compares
 * nfc_form's result with its input, lookalike_key folds the case of it, and distinguishable asks
 * is_nfc whether to show the name itself or spelled_out's escapes.
 */
#include "state/unicode_names.hpp"

#include "core/ascii.hpp"
#include "core/code_points.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace admin_cli {
namespace {

// Without the cast, a byte such as 0xc3 is negative where char is signed and would pass as ASCII.
bool is_ascii(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string nfc_form(std::string_view name) {
    if (is_ascii(name)) return std::string{name};
    utf8proc_uint8_t* mapped = nullptr;
    // The length is given, so a NUL inside a name is a character like any other.
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.data()), static_cast<utf8proc_ssize_t>(name.size()),
                     &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // utf8proc_map allocates the result with malloc, so free releases it, even if building the
    // string throws.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned{mapped, &std::free};
    if (length < 0) return std::string{name};
    return std::string{reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length)};
}

bool is_nfc(std::string_view name) {
    return is_ascii(name) || nfc_form(name) == name;
}

std::string lookalike_key(std::string_view name) {
    // "Ops" and "ops" share a key; letters outside ASCII keep their case, so "É" and "é" do not.
    return ascii_lowercase(nfc_form(name));
}

std::string spelled_out(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (const CodePoint cp : CodePoints{name}) {
        char escaped[16];
        if (!cp.valid()) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x",
                          static_cast<unsigned>(static_cast<unsigned char>(cp.bytes[0])));
        } else if (cp.value == '\\' || cp.value == '"') {
            std::snprintf(escaped, sizeof escaped, "\\%c", static_cast<char>(cp.value));
        } else if (cp.value >= 0x20 && cp.value < 0x7f) {
            out += static_cast<char>(cp.value);
            continue;
        } else {
            std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(cp.value));
        }
        out += escaped;
    }
    return out;
}

std::string distinguishable(std::string_view name) {
    return is_nfc(name) ? std::string{name} : spelled_out(name);
}

}  // namespace admin_cli
