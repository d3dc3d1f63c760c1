#pragma once
// Names as people sort them: runs of digits compare as numbers, so "team-2" comes before
// "team-10"; everything else compares byte by byte.

#include <string_view>

namespace admin_cli {

// Negative when `a` comes first, positive when `b` does, zero only for equal texts: numbers
// equal in value but written with other leading zeros ("a01", "a1") still get an order.
int natural_compare(std::string_view a, std::string_view b);

}  // namespace admin_cli
