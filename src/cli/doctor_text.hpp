#pragma once
// Text from outside as the doctor's rows carry it: a URL without its credentials, and the
// peer's own words cut to a length a row can hold.

#include <string>
#include <string_view>

namespace admin_cli {

// `url` with any user information in its authority replaced by "***", so that a URL an operator
// wrote with a password can be repeated: "http://***@host/". Text that is no URL is treated the
// same way, as far as it has an authority.
std::string without_user_info(std::string_view url);

// At most kPeerExcerptLimit bytes of `text`, cut before a UTF-8 sequence that would not fit,
// with "…" after it when something was cut.
std::string peer_words(std::string_view text);

}  // namespace admin_cli
