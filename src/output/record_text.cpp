/*
 * Appends a number in decimal through a stack buffer of 20 digits, enough for the largest 64-bit
 * value.
 */
#include "output/record_text.hpp"

#include <charconv>

namespace admin_cli {

void append_decimal(std::string& out, std::uint64_t value) {
    char digits[20];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace admin_cli
