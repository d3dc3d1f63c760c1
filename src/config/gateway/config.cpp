#include "config/gateway/config.hpp"

namespace admin_cli {
namespace {

constexpr std::string_view kAnyAddressPrefix = "0.0.0.0:";

}  // namespace

GatewayConfig read_gateway_config(const toml::table& document) {
    return kConfig(document);
}

ClientConfig to_client_config(const GatewayConfig& config) {
    if (config.listener.empty()) throw CoreError::failed("No listeners configured");
    const ListenerConfig& first = config.listener.front();

    // A listener on every IPv4 address is reached through the loopback one; other
    // addresses are taken as written.
    std::string host = first.bind;
    if (host.starts_with(kAnyAddressPrefix)) host = "127.0.0.1:" + host.substr(kAnyAddressPrefix.size());

    ClientConfig client;
    client.url = (first.tls ? "https://" : "http://") + host;
    if (config.admin) client.key_file = config.admin->key_file;
    client.timeout = config.server.timeout;
    return client;
}

}  // namespace admin_cli
