#pragma once
// The count reader: an unsigned 32-bit number written as an integer or as a text with an
// optional decimal multiplier ("16k", "4m", "1g").

#include "config/toml.hpp"

#include <cstdint>
#include <string_view>

namespace admin_cli {

// An integer from 0 to 4 294 967 295 or a numeric text; throws InvalidData otherwise.
std::uint32_t read_count(const toml::node& value);

// A numeric text such as "16384", "+7", " 12 " or "16K".
std::uint32_t parse_count_text(std::string_view written);

}  // namespace admin_cli
