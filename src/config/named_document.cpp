/*
 * Parses TOML text under a caller's label and words the failures so that they start with that
 * label. parse_named_document works in a fixed order, encoding, then nesting, then the TOML
 * parser, so the parser only gets text that passed both checks. read_error_line words the failures
 * that readers meet later in the parsed tree, and shares position_text so that places read alike
 * in both.
 */
#include "config/named_document.hpp"

#include "config/located_error.hpp"
#include "config/nesting_guard.hpp"
#include "core/code_points.hpp"
#include "core/error.hpp"

#include <optional>
#include <utility>

namespace admin_cli {

std::string position_text(std::uint32_t line, std::uint32_t column) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

namespace {

// Most documents are ASCII: their bytes are passed over without decoding.
bool is_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const CodePoint cp = first_code_point(text.substr(at));
        if (!cp.valid()) return false;
        at += cp.bytes.size();
    }
    return true;
}

// The place of the first byte that is not UTF-8, columns counted in characters as the TOML
// reader counts them.
std::optional<std::pair<std::uint32_t, std::uint32_t>> invalid_utf8_position(std::string_view text) {
    // Valid text stops here and skips the slower counting of lines and columns below.
    if (is_utf8(text)) return std::nullopt;
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    for (const CodePoint cp : CodePoints{text}) {
        // Tested before the counters move, so the place is that of the bad sequence itself: "ab"
        // followed by a bad byte gives column 3.
        if (!cp.valid()) return std::pair{line, column};
        if (cp.value == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::nullopt;
}

}  // namespace

toml::table parse_named_document(std::string_view what, std::string_view text) {
    if (const auto at = invalid_utf8_position(text)) {
        throw LocatedError(std::string{what} + ", " + position_text(at->first, at->second) +
                               ": bytes that are not UTF-8; save the file as UTF-8",
                           at->first, at->second);
    }
    // Must come before toml::parse, which recurses once per level and could overflow the stack on
    // a deep document.
    if (nests_too_deeply(text)) {
        throw CoreError::invalid_data(std::string{what} + ": tables, arrays or keys nested more than " +
                                      std::to_string(kMaxNestingDepth) + " levels deep");
    }
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        const auto& begin = error.source().begin;
        throw LocatedError(std::string{what} + ", " + position_text(begin.line, begin.column) + ": " +
                               std::string{error.description()},
                           begin.line, begin.column);
    }
}

std::string read_error_line(std::string_view what, const ConfigReadError& error) {
    std::string out{what};
    // Position, key path and suggestion are each left out when absent; without them the line is
    // just the label, a colon and the message.
    if (const auto& at = error.position()) out += ", " + position_text(at->line, at->column);
    out += ": ";
    if (const auto path = error.key_path(); !path.empty()) out += '`' + path + "`: ";
    out += error.text();
    if (const auto& near = error.suggestion()) out += " (did you mean `" + *near + "`?)";
    return out;
}

}  // namespace admin_cli
