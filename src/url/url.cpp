#include "url/url.hpp"

#include "core/ascii.hpp"
#include "url/host_parser.hpp"
#include "url/url_failure.hpp"

#include <algorithm>
#include <vector>

namespace admin_cli {
namespace {

// Surrounding spaces and control characters go, and tabs and line breaks anywhere, as URL
// parsers do; this also keeps line breaks out of the request line.
std::string clean(std::string_view text) {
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
            if (!segments.empty()) segments.pop_back();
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

std::uint16_t parse_port(std::string_view text, std::uint16_t fallback) {
    if (text.empty()) return fallback;
    const auto value = parse_digits<unsigned>(text);
    if (!value || *value > 65535) fail_url("invalid port number");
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
    std::string_view rest{text};
    auto scheme_end = scheme_length(rest);
    if (scheme_end == 0) fail_url("relative URL without a base");
    Url url;
    url.scheme = ascii_lowercase(rest.substr(0, scheme_end));
    if (url.scheme != "http" && url.scheme != "https") fail_url("unsupported scheme " + url.scheme);
    rest.remove_prefix(scheme_end + 1);
    // Like URL parsers, any number of slashes (either way) may lead to the authority.
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);

    auto authority_end = std::min(rest.find_first_of("/\\?#"), rest.size());
    auto authority = rest.substr(0, authority_end);
    rest.remove_prefix(authority_end);
    // Credentials in a URL would be echoed in every failure text; they are refused. An empty
    // user info ("@host", ":@host") carries none, and URL parsers drop it.
    auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
        auto user_info = authority.substr(0, at);
        if (!user_info.empty() && user_info != ":") fail_url("credentials in the URL are not supported");
        authority.remove_prefix(at + 1);
    }

    std::uint16_t default_port = url.is_https() ? 443 : 80;
    // A ':' inside brackets belongs to an IPv6 literal; the port follows the last ']'.
    auto port_colon = authority.rfind(':');
    auto close = authority.rfind(']');
    if (port_colon != std::string_view::npos && close != std::string_view::npos && port_colon < close)
        port_colon = std::string_view::npos;
    url.host = parse_host(authority.substr(0, port_colon));
    url.port = parse_port(port_colon == std::string_view::npos ? std::string_view{} : authority.substr(port_colon + 1),
                          default_port);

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
    std::string_view rest{reference};
    if (auto scheme_end = scheme_length(rest); scheme_end != 0) {
        // Another scheme starts a URL of its own. The request's own scheme is followed by a
        // reference relative to the request URL: "http:x" is a path beside the request's.
        if (ascii_lowercase(rest.substr(0, scheme_end)) != base.scheme) return parse_url(reference);
        rest.remove_prefix(scheme_end + 1);
    }
    // Two slashes, either way round, start an authority: /\evil.example/x names another host.
    auto is_slash = [](char c) { return c == '/' || c == '\\'; };
    if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1]))
        return parse_url(base.scheme + ":" + std::string{rest});
    std::string origin = base.scheme + "://" + base.authority();
    std::string_view base_path{base.target};
    base_path = base_path.substr(0, base_path.find('?'));
    if (rest.empty()) return parse_url(origin + base.target);
    switch (rest.front()) {
    case '/':
    case '\\':
        return parse_url(origin + std::string{rest});
    case '?':
        return parse_url(origin + std::string{base_path} + std::string{rest});
    case '#':
        return parse_url(origin + base.target + std::string{rest});
    default:
        return parse_url(origin + std::string{base_path.substr(0, base_path.rfind('/') + 1)} + std::string{rest});
    }
}

bool same_origin(const Url& a, const Url& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

}  // namespace admin_cli
