#pragma once
// Host names in the form DNS and TLS take: ASCII, lower case, international names as "xn--"
// labels, converted the way URL parsers convert them (UTS #46, non-transitional).

#include <string>
#include <string_view>

namespace admin_cli {

// `domain` is UTF-8 and percent-decoded. The whole name is mapped first, as the URL Standard's
// domain-to-ASCII does with its length checks off: labels are split at every separator UTS #46
// maps to '.' (U+002E, U+3002, U+FF0E, U+FF61); an ASCII label is only made lower case, whatever
// the other labels hold; an international one goes through libidn2, which refuses what IDNA2008
// refuses (a few labels that UTS #46 alone would take, such as emoji). Then every "xn--" label
// as mapped must be valid Punycode that decodes to a valid label. Fails with "invalid Punycode
// label" or "invalid international domain name".
std::string domain_to_ascii(std::string_view domain);

}  // namespace admin_cli
