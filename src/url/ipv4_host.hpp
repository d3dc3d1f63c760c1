#pragma once
// IPv4 hosts in the forms URL parsers read: 1 to 4 numbers, each decimal, octal after a leading
// "0" or hex after "0x", so "127.1", "0x7f.0.0.1", "0177.0.0.1" and "2130706433" are 127.0.0.1.

#include <string>
#include <string_view>

namespace admin_cli {

// Whether a host (already in ASCII) is meant as an IPv4 address: its last part is a number.
// Such a host is an address or nothing; it is never looked up as a name.
bool ends_in_a_number(std::string_view host);

// The address in dotted decimal; fails with "invalid IPv4 address".
std::string parse_ipv4_host(std::string_view host);

}  // namespace admin_cli
