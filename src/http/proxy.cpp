/*
 * Turns the proxy environment variables into a decision for one URL: a parsed proxy with its
 * credentials, or a direct connection. The variables are first read into plain values;
 * select_proxy then picks the one for the URL's scheme, checks the NO_PROXY list and only then
 * parses the proxy text. The bypass test and the report of the entry that applied both go through
 * matching_entry, so they agree on what an entry covers. No state is kept between calls.
 */
#include "http/proxy.hpp"

#include "core/base64.hpp"
#include "core/ascii.hpp"
#include "core/error.hpp"
#include "core/ip_network.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace admin_cli {
namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string_view unbracket(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

// Expects both arguments in lower case and the host without brackets or a trailing dot, as
// matching_entry prepares them.
bool entry_matches(std::string_view entry, std::string_view host) {
    if (entry == "*") return true;
    auto slash = entry.find('/');
    // An entry that parses as an address is compared with address hosts only and never falls
    // through to the domain rule below. Without a slash the whole entry is the address and the
    // prefix stays at full length, so it covers that one address.
    if (const auto network_address = parse_ip_address(unbracket(entry.substr(0, slash)))) {
        const auto address = parse_ip_address(host);
        if (!address) return false;
        const unsigned bits = network_address->family == IpFamily::v4 ? 32 : 128;
        unsigned prefix = bits;
        if (slash != std::string_view::npos) {
            const auto digits = parse_digits<unsigned>(entry.substr(slash + 1));
            if (!digits) return false;
            prefix = *digits;
        }
        // Must come before the narrowing cast, which would turn a prefix of 264 into 8.
        if (prefix > bits) return false;
        const IpNetwork network{network_address->family, network_address->bytes, static_cast<std::uint8_t>(prefix)};
        return network.contains(*address);
    }
    // "*.example.com" and ".example.com" both shrink to "example.com", so each also matches the
    // bare domain.
    if (entry.starts_with("*.")) entry.remove_prefix(1);
    if (entry.starts_with(".")) entry.remove_prefix(1);
    if (entry.empty()) return false;
    // A suffix counts only after a dot: for the entry "example.com", "a.example.com" has one at
    // index 13 - 11 - 1 = 1, while "badexample.com" has a 'd' at index 2 and does not match.
    return host == entry ||
           (host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.');
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Setting this bit folds 'A' to 'F' onto 'a' to 'f', so one range check serves both cases.
    c = static_cast<char>(c | 0x20);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%40" gives 4 * 16 + 0 = 64, which is '@'. A '%' without two hex digits after it is kept
        // as written, not refused.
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
    // Split before decoding, so that an encoded "%3A" is not taken for the separator. Without a
    // colon the password is empty and "user" is encoded as "user:".
    auto colon = userinfo.find(':');
    std::string credentials = percent_decode(userinfo.substr(0, colon)) + ":" +
                              (colon == std::string_view::npos ? "" : percent_decode(userinfo.substr(colon + 1)));
    const SecretString encoded =
        base64_encode_secret({reinterpret_cast<const std::uint8_t*>(credentials.data()), credentials.size()});
    OPENSSL_cleanse(credentials.data(), credentials.size());
    return "Basic " + std::string{encoded.view()};
}

Proxy parse_proxy(std::string_view text) {
    text = trim(text);
    std::string with_scheme{text};
    auto separator = text.find("://");
    if (separator == std::string_view::npos) {
        with_scheme = "http://" + with_scheme;  // "host:port" means an http proxy
    } else {
        std::string scheme = ascii_lowercase(text.substr(0, separator));
        // The scheme is quoted in the failure text below, so anything with other characters, such
        // as "user:pw@host" before a "://", gets the fixed text instead.
        bool plain = !scheme.empty() && std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return is_ascii_lower(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
        });
        if (!plain) throw CoreError::failed("builder error: invalid proxy URL");
        if (scheme != "http") throw CoreError::failed("unsupported proxy scheme " + scheme);
    }
    // The credentials are cut out before parsing, so that no failure text can show them.
    std::string_view rest{with_scheme};
    rest.remove_prefix(rest.find("://") + 3);
    auto authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    // The last '@' of the authority ends the credentials, so in "u:p@ss@proxy:3128" the password
    // is "p@ss" and the host is "proxy". An '@' in the path or query is not considered.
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

// The first entry of the NO_PROXY list that exempts `host`, as written there, or empty.
std::string_view matching_entry(std::string_view no_proxy, std::string_view host) {
    // Brings the host to the form the entries are compared in: "[::1]" becomes "::1" and
    // "GW.Example." becomes "gw.example".
    std::string host_text = ascii_lowercase(unbracket(host));
    if (!host_text.empty() && host_text.back() == '.') host_text.pop_back();
    while (!no_proxy.empty()) {
        auto comma = no_proxy.find(',');
        const std::string_view written = trim(no_proxy.substr(0, comma));
        auto entry = ascii_lowercase(written);
        // The result is a view into the caller's list and lives no longer than that text. Blank
        // entries, as in "a,,b", are skipped, so an empty result can only mean no match.
        if (!entry.empty() && entry_matches(entry, host_text)) return written;
        if (comma == std::string_view::npos) break;
        no_proxy.remove_prefix(comma + 1);
    }
    return {};
}

}  // namespace

ProxyEnvironment read_proxy_environment(const EnvironmentLookup& lookup) {
    std::string ignored;
    // A lower-case variable that is set but empty counts as unset and gives way to the upper-case
    // one.
    auto pick = [&](const char* lower_name, const char* upper_name, std::string& variable) {
        auto value = lookup(lower_name);
        variable = lower_name;
        if (!value || value->empty()) {
            value = lookup(upper_name);
            variable = upper_name;
        }
        return value.value_or(std::string{});
    };
    ProxyEnvironment environment;
    // Not read through pick, since the upper-case name is consulted only on the condition below.
    environment.http = lookup("http_proxy").value_or(std::string{});
    environment.http_variable = "http_proxy";
    // Under CGI a client's "Proxy:" header arrives as HTTP_PROXY; it must not pick our proxy.
    if (environment.http.empty() && !lookup("REQUEST_METHOD")) {
        environment.http = lookup("HTTP_PROXY").value_or(std::string{});
        environment.http_variable = "HTTP_PROXY";
    }
    environment.https = pick("https_proxy", "HTTPS_PROXY", environment.https_variable);
    environment.all = pick("all_proxy", "ALL_PROXY", environment.all_variable);
    environment.no_proxy = pick("no_proxy", "NO_PROXY", ignored);
    return environment;
}

ProxyEnvironment read_proxy_environment() {
    // A variable set to nothing yields an empty string, not nullopt, so even an empty
    // REQUEST_METHOD rules out HTTP_PROXY.
    return read_proxy_environment([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string{value};
    });
}

std::optional<Proxy> select_proxy(const ProxyEnvironment& environment, const Url& target) {
    const std::string& specific = target.is_https() ? environment.https : environment.http;
    // Only an empty value falls back to the general variable; one holding just blanks is chosen,
    // and then means no proxy.
    const std::string& chosen = specific.empty() ? environment.all : specific;
    // The bypass comes before parsing, so an unusable proxy value does not fail a call to an
    // exempt host.
    if (trim(chosen).empty() || bypasses_proxy(environment.no_proxy, target.host)) return std::nullopt;
    const std::string& variable = specific.empty()    ? environment.all_variable
                                  : target.is_https() ? environment.https_variable
                                                      : environment.http_variable;
    try {
        Proxy proxy = parse_proxy(chosen);
        proxy.variable = variable;
        return proxy;
    } catch (const CoreError& error) {
        // Which of several variables holds the unusable proxy is what the operator must know.
        if (variable.empty()) throw;
        throw CoreError::failed(error.text() + " in " + variable);
    }
}

bool bypasses_proxy(std::string_view no_proxy, std::string_view host) {
    return !matching_entry(no_proxy, host).empty();
}

std::string no_proxy_entry_applied(const ProxyEnvironment& environment, const Url& target) {
    // This choice of variable must stay the same as in select_proxy, or the entry reported would
    // not be the one that decided the call.
    const std::string& specific = target.is_https() ? environment.https : environment.http;
    const std::string& chosen = specific.empty() ? environment.all : specific;
    if (trim(chosen).empty()) return {};
    return std::string{matching_entry(environment.no_proxy, target.host)};
}

}  // namespace admin_cli
