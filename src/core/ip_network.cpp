/*
 * Parses addresses and networks into 16-byte arrays and tests whether a network holds an address.
 * A network text is split at its first slash and tried as IPv4, then as IPv6. The helpers report a
 * misfit as an empty optional, and the network parser throws only once both families have failed.
 * IPv4 values fill the first four bytes and leave the rest zero, so the family must be compared
 * before the bytes.
 */
#include "core/ip_network.hpp"

#include "core/ascii.hpp"
#include "core/error.hpp"

#include <arpa/inet.h>

#include <bit>
#include <algorithm>
#include <optional>
#include <string>

namespace admin_cli {
namespace {

// inet_pton takes the strict forms: dotted decimal with four parts and no leading zeros,
// and the IPv6 text forms without brackets or zone.
template <int AddressFamily, std::size_t Size>
std::optional<std::array<std::uint8_t, Size>> parse_address(std::string_view text) {
    // A NUL would end the text early for inet_pton and let trailing bytes through.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    // inet_pton reads up to a terminating NUL, which a string_view does not guarantee.
    const std::string terminated{text};
    std::array<std::uint8_t, Size> bytes{};
    if (inet_pton(AddressFamily, terminated.c_str(), bytes.data()) != 1) return std::nullopt;
    return bytes;
}

std::optional<std::uint8_t> parse_prefix_number(std::string_view text, unsigned max, bool plus_allowed) {
    const auto value = plus_allowed ? parse_decimal<unsigned>(text) : parse_digits<unsigned>(text);
    // The range is checked before the narrowing cast; otherwise 256 would wrap to 0.
    if (!value || *value > max) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

// A netmask counts only when its one bits are contiguous from the top.
std::optional<std::uint8_t> prefix_of_netmask(std::string_view text) {
    const auto mask = parse_address<AF_INET, 4>(text);
    if (!mask) return std::nullopt;
    const std::uint32_t bits = (std::uint32_t{(*mask)[0]} << 24) | (std::uint32_t{(*mask)[1]} << 16) |
                               (std::uint32_t{(*mask)[2]} << 8) | std::uint32_t{(*mask)[3]};
    const int ones = std::countl_one(bits);
    if (ones < 32 && (bits << ones) != 0) return std::nullopt;
    return static_cast<std::uint8_t>(ones);
}

struct Split {
    std::string_view address;
    std::optional<std::string_view> prefix;
};

Split split_prefix(std::string_view text) {
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return {text, std::nullopt};
    return {text.substr(0, slash), text.substr(slash + 1)};
}

std::optional<IpNetwork> parse_ipv4_network(const Split& parts) {
    const auto address = parse_address<AF_INET, 4>(parts.address);
    if (!address) return std::nullopt;
    std::optional<std::uint8_t> prefix = 32;
    if (parts.prefix) {
        prefix = parts.prefix->find('.') != std::string_view::npos ? prefix_of_netmask(*parts.prefix)
                                                                   : parse_prefix_number(*parts.prefix, 32, true);
    }
    if (!prefix) return std::nullopt;
    IpNetwork network{IpNetwork::Family::v4, {}, *prefix};
    std::copy(address->begin(), address->end(), network.address.begin());
    return network;
}

std::optional<IpNetwork> parse_ipv6_network(const Split& parts) {
    const auto address = parse_address<AF_INET6, 16>(parts.address);
    if (!address) return std::nullopt;
    const auto prefix = parts.prefix ? parse_prefix_number(*parts.prefix, 128, false) : 128;
    if (!prefix) return std::nullopt;
    return IpNetwork{IpNetwork::Family::v6, *address, *prefix};
}

}  // namespace

IpNetwork parse_ip_network(std::string_view text) {
    const auto invalid = [&] { return CoreError::invalid_data("invalid IP network '" + std::string{text} + "'"); };
    const Split parts = split_prefix(text);
    // The split stops at the first slash, so a second one shows up inside the prefix.
    if (parts.prefix && parts.prefix->find('/') != std::string_view::npos) throw invalid();
    if (auto network = parse_ipv4_network(parts)) return *network;
    if (auto network = parse_ipv6_network(parts)) return *network;
    throw invalid();
}

std::optional<IpAddress> parse_ip_address(std::string_view text) {
    if (const auto v4 = parse_address<AF_INET, 4>(text)) {
        IpAddress address{IpFamily::v4, {}};
        std::copy(v4->begin(), v4->end(), address.bytes.begin());
        return address;
    }
    if (const auto v6 = parse_address<AF_INET6, 16>(text)) return IpAddress{IpFamily::v6, *v6};
    return std::nullopt;
}

bool IpNetwork::contains(const IpAddress& host) const noexcept {
    if (host.family != family) return false;
    const std::size_t whole = prefix_length / 8;
    const unsigned rest = prefix_length % 8;
    if (!std::equal(address.begin(), address.begin() + whole, host.bytes.begin())) return false;
    // This return also keeps the index below in range: a /128 has 16 whole bytes, one past the
    // last valid index.
    if (rest == 0) return true;
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
    return (address[whole] & mask) == (host.bytes[whole] & mask);
}

}  // namespace admin_cli
