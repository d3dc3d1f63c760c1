#pragma once
// How far apart two words are, for "did you mean" suggestions.

#include <cstddef>
#include <string_view>

namespace admin_cli {

// Edits (insertions, deletions, substitutions, swaps of neighbours) that turn `a` into `b`.
std::size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace admin_cli
