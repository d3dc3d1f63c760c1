/*
 * Parses IPv4 and IPv6 networks written as an address with an optional prefix. parse_ip_network
 * splits the text at the slash, tries it as IPv4, then as IPv6, and throws if neither fits. The
 * helpers report failure as an empty optional, so that the second family can still be tried.
 * read_ip_network_list applies this to the entries of a TOML list.
 */
#include "config/ip_network.hpp"

#include "config/value_readers.hpp"
#include "core/error.hpp"

#include <arpa/inet.h>

#include <bit>
#include <charconv>
#include <optional>
#include <string>

namespace admin_cli {
namespace {

// inet_pton takes the strict forms: dotted decimal with four parts and no leading zeros,
// and the IPv6 text forms without brackets or zone.
template <int AddressFamily, std::size_t Size>
std::optional<std::array<std::uint8_t, Size>> parse_address(std::string_view text) {
    // inet_pton needs a terminated string, which a string_view doesn't promise, hence the copy.
    const std::string terminated{text};
    std::array<std::uint8_t, Size> bytes{};
    // Success is exactly 1; malformed text gives 0 and an unsupported family -1.
    if (inet_pton(AddressFamily, terminated.c_str(), bytes.data()) != 1) return std::nullopt;
    return bytes;
}

std::optional<std::uint8_t> parse_prefix_number(std::string_view text, unsigned max, bool plus_allowed) {
    // from_chars takes no plus sign, so one is removed first: `+24` gives 24, `++24` fails.
    if (plus_allowed && text.starts_with('+')) text.remove_prefix(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters such as `24x`. The limit is at most 128 for both
    // callers, so the cast below loses nothing.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

// A netmask counts only when its one bits are contiguous from the top.
std::optional<std::uint8_t> prefix_of_netmask(std::string_view text) {
    const auto mask = parse_address<AF_INET, 4>(text);
    if (!mask) return std::nullopt;
    // Each byte is widened before the shift, so the first octet reaches the top bits without
    // passing through a signed int.
    const std::uint32_t bits = (std::uint32_t{(*mask)[0]} << 24) | (std::uint32_t{(*mask)[1]} << 16) |
                               (std::uint32_t{(*mask)[2]} << 8) | std::uint32_t{(*mask)[3]};
    const int ones = std::countl_one(bits);
    if (ones < 32 && (bits << ones) != 0) return std::nullopt;
    return static_cast<std::uint8_t>(ones);
}

// Both views point into the caller's text and must not outlive it.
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
        prefix = parts.prefix->find('.') != std::string_view::npos
                     ? prefix_of_netmask(*parts.prefix)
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
    // No plus sign or netmask is accepted for IPv6, and a missing prefix means the single address,
    // 128.
    const auto prefix = parts.prefix ? parse_prefix_number(*parts.prefix, 128, false) : 128;
    if (!prefix) return std::nullopt;
    return IpNetwork{IpNetwork::Family::v6, *address, *prefix};
}

}  // namespace

IpNetwork parse_ip_network(std::string_view text) {
    const auto invalid = [&] { return CoreError::invalid_data("invalid IP network '" + std::string{text} + "'"); };
    // A NUL would end the text early for inet_pton and let trailing bytes through.
    if (text.find('\0') != std::string_view::npos) throw invalid();
    const Split parts = split_prefix(text);
    if (parts.prefix && parts.prefix->find('/') != std::string_view::npos) throw invalid();
    if (auto network = parse_ipv4_network(parts)) return *network;
    if (auto network = parse_ipv6_network(parts)) return *network;
    throw invalid();
}

std::vector<IpNetwork> read_ip_network_list(const toml::node& value) {
    return list_of([](const toml::node& entry) { return parse_ip_network(read_text(entry)); })(value);
}

}  // namespace admin_cli
