#pragma once
// IP networks as written in allow lists: "10.0.0.0/8", "10.0.0.0/255.0.0.0", "fd00::/8",
// "192.168.1.10". The address bits beyond the prefix are kept as written.

#include "config/toml.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace admin_cli {

struct IpNetwork {
    enum class Family { v4, v6 };
    Family family = Family::v4;
    std::array<std::uint8_t, 16> address{};  // the first 4 bytes for IPv4
    std::uint8_t prefix_length = 0;

    friend bool operator==(const IpNetwork&, const IpNetwork&) = default;
};

// Tries IPv4, then IPv6; throws InvalidData when neither fits.
IpNetwork parse_ip_network(std::string_view text);

// An array of network texts; the empty array is a valid list.
std::vector<IpNetwork> read_ip_network_list(const toml::node& value);

}  // namespace admin_cli
