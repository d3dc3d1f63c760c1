#pragma once
// IPv6 literals as URL parsers read and write them. The written form is the one that failure
// texts show and origins compare: lower-case hex, the first longest run of two or more zero
// pieces as "::", and never a dotted IPv4 tail (unlike inet_ntop).

#include <string>
#include <string_view>

namespace admin_cli {

// `literal` is what stands between the brackets; the result has its brackets. Fails with
// "invalid IPv6 address".
std::string parse_ipv6_host(std::string_view literal);

}  // namespace admin_cli
