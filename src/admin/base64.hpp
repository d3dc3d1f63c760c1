#pragma once
// Base64 with the standard alphabet and '=' padding.

#include <cstdint>
#include <span>
#include <string>

namespace admin_cli {

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace admin_cli
