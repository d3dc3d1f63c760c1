#pragma once
// Host names in the form DNS and TLS take: ASCII, lower case, international names as "xn--"
// labels, converted the way URL parsers convert them (UTS #46, non-transitional).

#include <string>
#include <string_view>

namespace admin_cli {

// `domain` is UTF-8 and percent-decoded. An ASCII name without "xn--" labels is only made lower
// case. Others go through libidn2, which checks "xn--" labels for valid Punycode that decodes to
// a valid label, and refuses what IDNA2008 refuses (a few names that UTS #46 alone would take,
// such as emoji). Fails with "invalid Punycode label" or "invalid international domain name".
std::string domain_to_ascii(std::string_view domain);

}  // namespace admin_cli
