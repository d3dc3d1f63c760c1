#include "config/named_document.hpp"

#include "config/nesting_guard.hpp"
#include "core/error.hpp"

namespace admin_cli {

std::string position_text(std::uint32_t line, std::uint32_t column) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

toml::table parse_named_document(std::string_view what, std::string_view text) {
    if (nests_too_deeply(text)) {
        throw CoreError::invalid_data(std::string{what} + ": tables, arrays or keys nested more than " +
                                      std::to_string(kMaxNestingDepth) + " levels deep");
    }
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        const auto& begin = error.source().begin;
        throw CoreError::invalid_data(std::string{what} + ", " + position_text(begin.line, begin.column) + ": " +
                                      std::string{error.description()});
    }
}

std::string read_error_line(std::string_view what, const ConfigReadError& error) {
    std::string out{what};
    if (const auto& at = error.position()) out += ", " + position_text(at->line, at->column);
    out += ": ";
    if (const auto path = error.key_path(); !path.empty()) out += '`' + path + "`: ";
    out += error.text();
    if (const auto& near = error.suggestion()) out += " (did you mean `" + *near + "`?)";
    return out;
}

}  // namespace admin_cli
