#pragma once
// The host of an http or https URL, read as URL parsers read it: an IPv6 literal in brackets, or
// a percent-decoded name converted to ASCII, which is an IPv4 address when it ends in a number.

#include <string>
#include <string_view>

namespace admin_cli {

// The host as written in the normalised URL (lower case; an IPv6 literal keeps its brackets).
// Fails with CoreError::failed ("builder error: ...").
std::string parse_host(std::string_view input);

}  // namespace admin_cli
