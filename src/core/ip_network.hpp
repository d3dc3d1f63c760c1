#pragma once
// IP addresses and networks in their strict text forms: dotted decimal with four parts and no
// leading zeros, and the IPv6 forms without brackets or zone. Networks are written as in allow
// lists: "10.0.0.0/8", "10.0.0.0/255.0.0.0", "fd00::/8", "192.168.1.10".

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace admin_cli {

enum class IpFamily { v4, v6 };

struct IpAddress {
    IpFamily family = IpFamily::v4;
    std::array<std::uint8_t, 16> bytes{};  // the first 4 bytes for IPv4

    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// The address bits beyond the prefix are kept as written; they need not be zero.
struct IpNetwork {
    using Family = IpFamily;
    Family family = Family::v4;
    std::array<std::uint8_t, 16> address{};  // the first 4 bytes for IPv4
    std::uint8_t prefix_length = 0;

    // Same family, and the first prefix_length bits equal.
    bool contains(const IpAddress& host) const noexcept;

    friend bool operator==(const IpNetwork&, const IpNetwork&) = default;
};

// An IPv4 address, else an IPv6 address; none when neither form fits.
std::optional<IpAddress> parse_ip_address(std::string_view text);

// An IPv4 network, else an IPv6 network. The IPv4 prefix is a length from 0 to 32 (one leading
// '+' allowed) or a netmask with contiguous one bits; the IPv6 prefix a length from 0 to 128.
// Throws InvalidData "invalid IP network '<text>'" when neither fits.
IpNetwork parse_ip_network(std::string_view text);

}  // namespace admin_cli
