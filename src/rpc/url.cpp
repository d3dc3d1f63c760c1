/*
 * Turns URL text into a Url with normalized parts, and resolves references against an existing
 * one. parse_url cleans the text, takes off the scheme and authority, then splits the rest into
 * path, query and fragment and percent-encodes them. resolve_url only builds an absolute text out
 * of the base and the reference and hands it to parse_url, so both ways in share the same checks.
 * A refusal leaves as an exception from fail.
 */
#include "rpc/url.hpp"

#include "core/ascii.hpp"
#include "core/error.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace admin_cli {
namespace {

[[noreturn]] void fail(std::string_view problem) {
    throw CoreError::failed("builder error: " + std::string{problem});
}

// Surrounding spaces and control characters go, and tabs and line breaks anywhere, as URL
// parsers do; this also keeps line breaks out of the request line.
std::string clean(std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, and the
    // ends of UTF-8 text would be trimmed as control characters.
    auto is_edge = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && is_edge(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_edge(text.back())) text.remove_suffix(1);
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

// The length of a leading "scheme:" without its colon, or 0.
std::size_t scheme_length(std::string_view text) {
    // A scheme has at least one letter, so 0 can stand for "none". "h.example:80" yields 9 and
    // thus reads as a scheme, while "/a:b" yields 0.
    if (text.empty() || !is_ascii_letter(text[0])) return 0;
    std::size_t i = 1;
    while (i < text.size() &&
           (is_ascii_letter(text[i]) || is_ascii_digit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return (i < text.size() && text[i] == ':') ? i : 0;
}

// Bytes that may not appear raw in a request target are percent-encoded.
std::string encode(std::string_view text, std::string_view also) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // '%' is in none of the callers' sets, so existing escapes pass unchanged and resolve_url
        // can send an already encoded target through again.
        if (byte <= 0x20 || byte >= 0x7F || also.find(c) != std::string_view::npos) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

bool is_single_dot(std::string_view segment) {
    return segment == "." || ascii_lowercase(segment) == "%2e";
}
bool is_double_dot(std::string_view segment) {
    auto s = ascii_lowercase(segment);
    return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// `path` starts with '/'. "." and ".." segments are resolved; empty segments stay, so that
// "//.holvane" keeps its two slashes.
std::string remove_dot_segments(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 1;
    while (true) {
        auto end = path.find('/', start);
        bool last = end == std::string_view::npos;
        auto segment = path.substr(start, last ? std::string_view::npos : end - start);
        if (is_double_dot(segment)) {
            // ".." at the root has nothing to drop: "/../a" becomes "/a".
            if (!segments.empty()) segments.pop_back();
            // A dot segment at the end leaves an empty one, which keeps the closing slash:
            // "/a/b/.." becomes "/a/".
            if (last) segments.emplace_back();
        } else if (is_single_dot(segment)) {
            if (last) segments.emplace_back();
        } else {
            segments.push_back(segment);
        }
        if (last) break;
        start = end + 1;
    }
    std::string out;
    for (auto segment : segments) {
        out += '/';
        out += segment;
    }
    return out.empty() ? "/" : out;
}

// Reading the address and writing it back gives it a single spelling, "[0:0:0:0:0:0:0:1]" and
// "[::1]" both ending as "[::1]", so same_origin can compare text. The brackets stay part of the
// host, so that a port can follow.
std::string parse_ipv6(std::string_view literal) {
    std::string text{literal};
    in6_addr address{};
    if (inet_pton(AF_INET6, text.c_str(), &address) != 1) fail("invalid IPv6 address");
    char written[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, &address, written, sizeof written);
    return "[" + std::string{written} + "]";
}

// One part of an IPv4 host as URL parsers read it: decimal, octal after a leading "0", or hex
// after "0x" ("0x" alone is 0). Values past 2^32 are capped there, which every caller refuses.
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
        // Only lowercase hex digits count, since parse_host lowercases first. Other characters get
        // the radix itself as their digit and are refused on the next line, as is the 8 in "08".
        unsigned digit = is_ascii_digit(c)        ? unsigned(c - '0')
                         : (c >= 'a' && c <= 'f') ? unsigned(c - 'a' + 10)
                                                  : radix;
        if (digit >= radix) return std::nullopt;
        // Capping at every step keeps value * radix within 64 bits however long the part is.
        value = std::min(value * radix + digit, cap);
    }
    return value;
}

// The dot-separated parts of a host, without one empty part at the end ("h.example." is
// "h.example").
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

// A host whose last part is a number is an IPv4 address, and nothing else.
bool ends_in_a_number(const std::vector<std::string_view>& parts) {
    std::string_view last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
    return ipv4_number(last).has_value();
}

// 1 to 4 numbers: each but the last is one byte, the last fills the remaining bytes, so
// "127.1", "0x7f.0.0.1", "0177.0.0.1" and "2130706433" all mean 127.0.0.1.
std::string parse_ipv4(const std::vector<std::string_view>& parts) {
    if (parts.size() > 4) fail("invalid IPv4 address");
    std::uint64_t address = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto number = ipv4_number(parts[i]);
        bool last = i + 1 == parts.size();
        if (!number || (!last && *number > 255)) fail("invalid IPv4 address");
        if (last) {
            // With n parts the last one covers 5 - n bytes: "127.1" has two, so the last must stay
            // below 2^24 and the sum is 127 * 2^24 + 1. A single part must stay below 2^32, which
            // is where ipv4_number caps.
            if (*number >= (std::uint64_t{1} << (8 * (5 - parts.size())))) fail("invalid IPv4 address");
            address += *number;
        } else {
            address += *number << (8 * (3 - i));
        }
    }
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string parse_host(std::string_view host) {
    if (host.empty()) fail("empty host");
    // The ':' refuses an IPv6 address written without brackets: "::1" splits at its last colon,
    // leaving ":" as the host. '%' is refused too, so escapes in a host are not decoded.
    static constexpr std::string_view forbidden = " #%/:<>?@[\\]^|";
    for (char c : host) {
        if (static_cast<unsigned char>(c) >= 0x80) fail("international domain names are not supported");
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || forbidden.find(c) != std::string_view::npos)
            fail("invalid domain character");
    }
    std::string out = ascii_lowercase(host);
    auto parts = host_parts(out);
    if (ends_in_a_number(parts)) return parse_ipv4(parts);
    // The name goes back with its closing dot if it had one; host_parts drops that only for the
    // number test.
    return out;
}

std::uint16_t parse_port(std::string_view text, std::uint16_t fallback) {
    if (text.empty()) return fallback;
    const auto value = parse_digits<unsigned>(text);
    // Checked in the wider type, because narrowing first would turn 65536 into port 0.
    if (!value || *value > 65535) fail("invalid port number");
    return static_cast<std::uint16_t>(*value);
}

}  // namespace

std::string Url::authority() const {
    return has_default_port() ? host : host_and_port();
}

std::string Url::host_and_port() const {
    return host + ":" + std::to_string(port);
}

std::string Url::bare_host() const {
    if (host.size() >= 2 && host.front() == '[') return host.substr(1, host.size() - 2);
    return host;
}

std::string Url::absolute_target() const {
    return scheme + "://" + authority() + target;
}

std::string Url::text() const {
    return absolute_target() + fragment;
}

Url parse_url(std::string_view input) {
    std::string text = clean(input);
    // `rest` and the pieces cut from it are views into `text`, which must stay unchanged until the
    // end.
    std::string_view rest{text};
    auto scheme_end = scheme_length(rest);
    if (scheme_end == 0) fail("relative URL without a base");
    Url url;
    url.scheme = ascii_lowercase(rest.substr(0, scheme_end));
    if (url.scheme != "http" && url.scheme != "https") fail("unsupported scheme " + url.scheme);
    rest.remove_prefix(scheme_end + 1);
    // Like URL parsers, any number of slashes (either way) may lead to the authority.
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);

    auto authority_end = std::min(rest.find_first_of("/\\?#"), rest.size());
    auto authority = rest.substr(0, authority_end);
    rest.remove_prefix(authority_end);
    // Credentials in a URL would be echoed in every failure text; they are refused.
    if (authority.find('@') != std::string_view::npos) fail("credentials in the URL are not supported");

    std::uint16_t default_port = url.is_https() ? 443 : 80;
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) fail("invalid IPv6 address");
        url.host = parse_ipv6(authority.substr(1, close - 1));
        auto after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') fail("invalid IPv6 address");
        url.port = parse_port(after.empty() ? after : after.substr(1), default_port);
    } else {
        auto colon = authority.rfind(':');
        url.host = parse_host(authority.substr(0, colon));
        url.port = parse_port(colon == std::string_view::npos ? std::string_view{} : authority.substr(colon + 1),
                              default_port);
    }

    // The fragment goes first, because a '?' after '#' belongs to it: "/a#b?c" has no query.
    auto fragment_start = std::min(rest.find('#'), rest.size());
    if (fragment_start < rest.size()) url.fragment = "#" + encode(rest.substr(fragment_start + 1), "\"<>`");
    rest = rest.substr(0, fragment_start);
    auto query_start = std::min(rest.find('?'), rest.size());
    std::string path{rest.substr(0, query_start)};
    std::replace(path.begin(), path.end(), '\\', '/');
    url.target = encode(remove_dot_segments(path.empty() ? "/" : path), "\"<>`{}");
    if (query_start < rest.size()) url.target += "?" + encode(rest.substr(query_start + 1), "\"<>'");
    return url;
}

Url resolve_url(const Url& base, std::string_view input) {
    std::string reference = clean(input);
    if (scheme_length(reference) != 0) return parse_url(reference);
    if (reference.starts_with("//") || reference.starts_with("\\\\")) return parse_url(base.scheme + ":" + reference);
    std::string origin = base.scheme + "://" + base.authority();
    std::string_view base_path{base.target};
    base_path = base_path.substr(0, base_path.find('?'));
    // An empty reference keeps the base's query but not its fragment.
    if (reference.empty()) return parse_url(origin + base.target);
    switch (reference.front()) {
    case '/':
    case '\\':
        return parse_url(origin + reference);
    case '?':
        return parse_url(origin + std::string{base_path} + reference);
    case '#':
        return parse_url(origin + base.target + reference);
    default:
        // Everything after the base path's last '/' is replaced, and parse_url resolves the dots:
        // "../c" against "/a/b?x" becomes "/a/../c", then "/c". The query was cut off first, so a
        // '/' in it is not taken for the last one.
        return parse_url(origin + std::string{base_path.substr(0, base_path.rfind('/') + 1)} + reference);
    }
}

bool same_origin(const Url& a, const Url& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

}  // namespace admin_cli
