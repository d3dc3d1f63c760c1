#pragma once
// Reading a TOML file of the operator's own (a state file, the settings file), whose failures
// may name where they are: unlike the configuration file, nothing fixes their texts.

#include "config/read_error.hpp"
#include "config/toml.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace admin_cli {

// "line 3, column 7"
std::string position_text(std::uint32_t line, std::uint32_t column);

// Parses `text` as a TOML document; a syntax error or nesting beyond kMaxNestingDepth fails
// with InvalidData "<what>, line L, column C: <reader's message>".
toml::table parse_named_document(std::string_view what, std::string_view text);

// One line an operator can act on without `config check`: where, which key, what, and the key
// probably meant: "<what>, line L, column C: `key.path`: <message> (did you mean `x`?)".
std::string read_error_line(std::string_view what, const ConfigReadError& error);

}  // namespace admin_cli
