#pragma once
// Names written as TOML reads them back byte for byte.

#include <string>
#include <string_view>

namespace admin_cli {

// A basic string: quotes, backslashes, and every character a terminal would act on or hide (as
// \uXXXX or \UXXXXXXXX) escaped, everything else as is.
std::string toml_basic_string(std::string_view text);

// A bare key when the name is one (ASCII letters, digits, '_' and '-'), a quoted key otherwise.
std::string toml_key(std::string_view name);

}  // namespace admin_cli
