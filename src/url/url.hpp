#pragma once
// Request URLs as the transport needs them: parsed once, normalised the way a URL parser writes
// them (for the failure texts), and split into what goes on the wire.

#include <cstdint>
#include <string>
#include <string_view>

namespace admin_cli {

struct Url {
    std::string scheme;  // "http" or "https"
    std::string host;    // lower case; an IPv6 literal keeps its brackets
    std::uint16_t port = 0;
    std::string target;    // path and query, as sent in the request line; starts with '/'
    std::string fragment;  // with its '#', or empty; never sent

    bool is_https() const { return scheme == "https"; }
    bool has_default_port() const { return port == (is_https() ? 443 : 80); }
    // The Host field value: the host, plus ":port" when the port is not the scheme's default.
    std::string authority() const;
    // "host:port" with the port always written, as a CONNECT request names its target.
    std::string host_and_port() const;
    // The host as a resolver takes it (no brackets around an IPv6 literal).
    std::string bare_host() const;
    // scheme://authority + target: the absolute form sent to an HTTP proxy.
    std::string absolute_target() const;
    // The whole normalised URL.
    std::string text() const;
};

// Fails with CoreError::failed ("builder error: ...") for text that is not an absolute http or
// https URL, or that carries credentials (an empty user info, "@" or ":@", is dropped).
Url parse_url(std::string_view text);

// Resolves a reference (a redirect's Location) against `base` as URL parsers do: '\\' is '/'
// throughout, two leading slashes start another authority, and `base`'s own scheme without "//"
// is still relative. Fails like parse_url, and for schemes other than http and https.
Url resolve_url(const Url& base, std::string_view reference);

// Same scheme, host and port.
bool same_origin(const Url& a, const Url& b);

}  // namespace admin_cli
