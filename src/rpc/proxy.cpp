/*
 * Works out from environment settings whether a request goes through an HTTP proxy, and through
 * which one. read_proxy_environment collects the raw texts without checking them. select_proxy
 * then takes the text that fits the target's scheme, asks bypasses_proxy whether the host is
 * exempt, and only after that parses the text, so a malformed proxy value throws CoreError only
 * when it would be used. The functions share no state; settings reach them through a lookup
 * callback, which the overload without parameters binds to getenv.
 */
#include "rpc/proxy.hpp"

#include "core/error.hpp"

#include <arpa/inet.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace admin_cli {
namespace {

// Changes only ASCII letters, so the result does not depend on the locale and UTF-8 bytes pass
// through.
std::string lower(std::string_view text) {
    std::string out{text};
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// inet_pton does not accept the bracketed form, so "[::1]" has to become "::1" before parse_ip.
std::string_view unbracket(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

// An IPv4 or IPv6 address as 16 bytes (IPv4 in the first four) and its bit length.
struct IpAddress {
    std::array<unsigned char, 16> bytes{};
    unsigned bits = 0;
};

std::optional<IpAddress> parse_ip(std::string_view text) {
    // inet_pton needs a terminated string, which a view does not promise.
    std::string copy{text};
    IpAddress ip;
    if (inet_pton(AF_INET, copy.c_str(), ip.bytes.data()) == 1) {
        ip.bits = 32;
        return ip;
    }
    if (inet_pton(AF_INET6, copy.c_str(), ip.bytes.data()) == 1) {
        ip.bits = 128;
        return ip;
    }
    return std::nullopt;
}

// Addresses of different families do not match, and a prefix longer than the address is refused,
// which also keeps the byte index below in range.
bool in_network(const IpAddress& host, const IpAddress& network, unsigned prefix) {
    if (host.bits != network.bits || prefix > network.bits) return false;
    unsigned whole = prefix / 8, rest = prefix % 8;
    if (!std::equal(host.bytes.begin(), host.bytes.begin() + whole, network.bytes.begin())) return false;
    if (rest == 0) return true;
    // Keeps the top `rest` bits of the first partly covered byte: for prefix 20, whole is 2, rest
    // is 4 and the mask is 0xF0.
    unsigned mask = (0xFFu << (8 - rest)) & 0xFFu;
    return (host.bytes[whole] & mask) == (network.bytes[whole] & mask);
}

// An entry that parses as an address is compared only with address hosts, as a network; without a
// slash the prefix is the full length, so it matches that one address. Other entries are host
// names. Both arguments must already be in lower case.
bool entry_matches(std::string_view entry, std::string_view host) {
    if (entry == "*") return true;
    auto slash = entry.find('/');
    if (auto network = parse_ip(unbracket(entry.substr(0, slash)))) {
        auto address = parse_ip(host);
        if (!address) return false;
        unsigned prefix = network->bits;
        if (slash != std::string_view::npos) {
            auto digits = entry.substr(slash + 1);
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
            // An empty, non-numeric or partly numeric prefix makes the entry match nothing.
            if (ec != std::errc{} || end != digits.data() + digits.size()) return false;
        }
        return in_network(*address, *network, prefix);
    }
    // "*.example.com", ".example.com" and "example.com" all end up as "example.com", so each also
    // matches the bare domain.
    if (entry.starts_with("*.")) entry.remove_prefix(1);
    if (entry.starts_with(".")) entry.remove_prefix(1);
    if (entry.empty()) return false;
    // A suffix counts only after a dot: "example.com" matches "a.example.com" but not
    // "badexample.com".
    return host == entry || (host.size() > entry.size() && host.ends_with(entry) &&
                             host[host.size() - entry.size() - 1] == '.');
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Setting this bit turns 'A' to 'F' into 'a' to 'f'; digits have already returned.
    c = static_cast<char>(c | 0x20);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A '%' without two hex digits after it is kept as it stands.
std::string percent_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string basic_authorization(std::string_view userinfo) {
    // Split before decoding and at the first colon, so a password may contain colons; without a
    // colon the password is empty.
    auto colon = userinfo.find(':');
    std::string credentials = percent_decode(userinfo.substr(0, colon)) + ":" +
                              (colon == std::string_view::npos ? "" : percent_decode(userinfo.substr(colon + 1)));
    // Base64 gives 4 characters per started group of 3 bytes, and EVP_EncodeBlock adds a
    // terminating NUL: 9 bytes need 12 + 1. The resize below drops the NUL.
    std::string encoded(4 * ((credentials.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                 reinterpret_cast<const unsigned char*>(credentials.data()),
                                 static_cast<int>(credentials.size()));
    OPENSSL_cleanse(credentials.data(), credentials.size());
    encoded.resize(static_cast<std::size_t>(length));
    return "Basic " + encoded;
}

Proxy parse_proxy(std::string_view text) {
    text = trim(text);
    std::string with_scheme{text};
    auto separator = text.find("://");
    if (separator == std::string_view::npos) {
        with_scheme = "http://" + with_scheme;  // "host:port" means an http proxy
    } else {
        std::string scheme = lower(text.substr(0, separator));
        // Checked before the scheme is quoted in a message, since text before "://" with a ':' or
        // '@' in it could hold credentials.
        bool plain = !scheme.empty() && std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        });
        if (!plain) throw CoreError::failed("builder error: invalid proxy URL");
        if (scheme != "http") throw CoreError::failed("unsupported proxy scheme " + scheme);
    }
    // The credentials are cut out before parsing, so that no failure text can show them.
    std::string_view rest{with_scheme};
    rest.remove_prefix(rest.find("://") + 3);
    auto authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    // The last '@' of the authority ends the credentials, so an unescaped '@' in a password stays
    // part of it.
    auto at = rest.substr(0, authority_end).rfind('@');
    Proxy proxy;
    std::string without_credentials = with_scheme;
    if (at != std::string_view::npos) {
        proxy.authorization = basic_authorization(rest.substr(0, at));
        without_credentials = "http://" + std::string{rest.substr(at + 1)};
    }
    try {
        proxy.address = parse_url(without_credentials);
    } catch (const CoreError&) {
        throw CoreError::failed("builder error: invalid proxy URL");
    }
    return proxy;
}

}  // namespace

ProxyEnvironment read_proxy_environment(const EnvironmentLookup& lookup) {
    // The lower-case name wins unless it is unset or empty.
    auto pick = [&](const char* lower_name, const char* upper_name) {
        auto value = lookup(lower_name);
        if (!value || value->empty()) value = lookup(upper_name);
        return value.value_or(std::string{});
    };
    ProxyEnvironment environment;
    // Not read through `pick`, because the upper-case name has a condition: REQUEST_METHOD blocks
    // it as soon as it is set, even to an empty value.
    environment.http = lookup("http_proxy").value_or(std::string{});
    // Under CGI a client's "Proxy:" header arrives as HTTP_PROXY; it must not pick our proxy.
    if (environment.http.empty() && !lookup("REQUEST_METHOD"))
        environment.http = lookup("HTTP_PROXY").value_or(std::string{});
    environment.https = pick("https_proxy", "HTTPS_PROXY");
    environment.all = pick("all_proxy", "ALL_PROXY");
    environment.no_proxy = pick("no_proxy", "NO_PROXY");
    return environment;
}

ProxyEnvironment read_proxy_environment() {
    return read_proxy_environment([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string{value};
    });
}

std::optional<Proxy> select_proxy(const ProxyEnvironment& environment, const Url& target) {
    const std::string& specific = target.is_https() ? environment.https : environment.http;
    // Only an empty value falls back to `all`; one made of blanks counts as set and leads to no
    // proxy below.
    const std::string& chosen = specific.empty() ? environment.all : specific;
    if (trim(chosen).empty() || bypasses_proxy(environment.no_proxy, target.host)) return std::nullopt;
    return parse_proxy(chosen);
}

bool bypasses_proxy(std::string_view no_proxy, std::string_view host) {
    std::string host_text = lower(unbracket(host));
    // A fully qualified "example.com." is compared as "example.com".
    if (!host_text.empty() && host_text.back() == '.') host_text.pop_back();
    while (!no_proxy.empty()) {
        auto comma = no_proxy.find(',');
        auto entry = lower(trim(no_proxy.substr(0, comma)));
        if (!entry.empty() && entry_matches(entry, host_text)) return true;
        if (comma == std::string_view::npos) break;
        no_proxy.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace admin_cli
