#pragma once
// The proxy environment: which HTTP proxy, if any, carries a request to a given URL.

#include "url/url.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace admin_cli {

// The proxy variables after the lower-case-first choice; empty means unset.
struct ProxyEnvironment {
    std::string http;      // http_proxy / HTTP_PROXY: for http URLs
    std::string https;     // https_proxy / HTTPS_PROXY: for https URLs
    std::string all;       // all_proxy / ALL_PROXY: for both, when the above is unset
    std::string no_proxy;  // no_proxy / NO_PROXY
    // The name of the variable each of the first three came from, for the operator's eyes.
    std::string http_variable;
    std::string https_variable;
    std::string all_variable;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

ProxyEnvironment read_proxy_environment(const EnvironmentLookup& lookup);
ProxyEnvironment read_proxy_environment();  // from the process environment

struct Proxy {
    Url address;                // http://host:port of the proxy
    std::string authorization;  // "Basic ..." from the proxy URL's user:password, or empty
    std::string variable;       // the environment variable that named it
};

// The proxy for `target`, or none. Fails with CoreError::failed when the chosen variable holds
// a proxy that cannot be used (not an http:// proxy, or not a URL).
std::optional<Proxy> select_proxy(const ProxyEnvironment& environment, const Url& target);

// True when the NO_PROXY list exempts `host` (as Url::host writes it): "*", a domain that
// matches itself and its subdomains (with or without a leading '.'), an IP address or a CIDR
// network.
bool bypasses_proxy(std::string_view no_proxy, std::string_view host);

// The NO_PROXY entry, as written there, that sends a call to `target` direct although a proxy
// variable names a proxy for it; empty when none does.
std::string no_proxy_entry_applied(const ProxyEnvironment& environment, const Url& target);

}  // namespace admin_cli
