#pragma once
// The patterns of a [prune] table: `*` matches any run of characters (none included), `?` one
// character (a whole UTF-8 sequence), every other byte itself, case included.

#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

// Time linear in the name's length for a given pattern: each character of the name costs at most
// one step per 64 characters of the longest piece between stars, however the two are made.
bool glob_matches(std::string_view pattern, std::string_view name);

bool any_glob_matches(const std::vector<std::string>& patterns, std::string_view name);

}  // namespace admin_cli
