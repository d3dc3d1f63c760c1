#include "url/ipv4_host.hpp"

#include "core/ascii.hpp"
#include "url/url_failure.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace admin_cli {
namespace {

// One part: decimal, octal after a leading "0", or hex after "0x" ("0x" alone is 0). Values past
// 2^32 are capped there, which every caller refuses.
std::optional<std::uint64_t> ipv4_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        radix = 8;
        text.remove_prefix(1);
    }
    constexpr std::uint64_t cap = std::uint64_t{1} << 32;
    std::uint64_t value = 0;
    for (char c : text) {
        const char lower = ascii_lower(c);
        unsigned digit = is_ascii_digit(c)                ? unsigned(c - '0')
                         : (lower >= 'a' && lower <= 'f') ? unsigned(lower - 'a' + 10)
                                                          : radix;
        if (digit >= radix) return std::nullopt;
        value = std::min(value * radix + digit, cap);
    }
    return value;
}

// The dot-separated parts, without one empty part at the end ("h.example." is "h.example").
std::vector<std::string_view> host_parts(std::string_view host) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        auto dot = host.find('.', start);
        parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    return parts;
}

}  // namespace

bool ends_in_a_number(std::string_view host) {
    std::string_view last = host_parts(host).back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
    return ipv4_number(last).has_value();
}

// Each part but the last is one byte; the last fills the remaining bytes.
std::string parse_ipv4_host(std::string_view host) {
    const auto parts = host_parts(host);
    if (parts.size() > 4) fail_url("invalid IPv4 address");
    std::uint64_t address = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto number = ipv4_number(parts[i]);
        bool last = i + 1 == parts.size();
        if (!number || (!last && *number > 255)) fail_url("invalid IPv4 address");
        if (last) {
            if (*number >= (std::uint64_t{1} << (8 * (5 - parts.size())))) fail_url("invalid IPv4 address");
            address += *number;
        } else {
            address += *number << (8 * (3 - i));
        }
    }
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace admin_cli
