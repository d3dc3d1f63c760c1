#include "url/host_parser.hpp"

#include "core/unicode_text.hpp"
#include "url/domain_to_ascii.hpp"
#include "url/ipv4_host.hpp"
#include "url/ipv6_host.hpp"
#include "url/url_failure.hpp"

#include <optional>

namespace admin_cli {
namespace {

std::optional<unsigned> hex_value(char c) {
    if (c >= '0' && c <= '9') return unsigned(c - '0');
    if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
    return std::nullopt;
}

// "%xx" becomes its byte; a '%' without two hex digits stays (and is then refused as a
// character no host may hold).
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) && hex_value(text[i + 2])) {
            out += static_cast<char>(*hex_value(text[i + 1]) * 16 + *hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Characters that no domain may hold, before conversion and after it (a full-width '<' becomes
// '<').
void check_domain_characters(std::string_view domain) {
    static constexpr std::string_view forbidden = " #%/:<>?@[\\]^|";
    for (char c : domain) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || forbidden.find(c) != std::string_view::npos)
            fail_url("invalid domain character");
    }
}

}  // namespace

std::string parse_host(std::string_view input) {
    if (input.empty()) fail_url("empty host");
    if (input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) fail_url("invalid IPv6 address");
        return parse_ipv6_host(input.substr(1, input.size() - 2));
    }
    const std::string domain = percent_decode(input);
    // URL parsers turn bytes that are not UTF-8 into U+FFFD, which no host may hold.
    if (!is_valid_utf8(domain)) fail_url("invalid domain character");
    check_domain_characters(domain);
    std::string ascii = domain_to_ascii(domain);
    if (ascii.empty()) fail_url("empty host");
    check_domain_characters(ascii);
    if (ends_in_a_number(ascii)) return parse_ipv4_host(ascii);
    return ascii;
}

}  // namespace admin_cli
