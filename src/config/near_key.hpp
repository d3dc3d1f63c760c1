#pragma once
// The key an unknown key was probably meant to be: a misspelt `uri` or `key_fil` names `url`
// or `key_file`.

#include <optional>
#include <span>
#include <string_view>

namespace admin_cli {

// The first of `keys` nearest to `unknown` within two edits that change at most half of it:
// `url` is two edits from `ml`, yet nothing alike.
std::optional<std::string_view> near_key(std::string_view unknown, std::span<const std::string_view> keys);

}  // namespace admin_cli
