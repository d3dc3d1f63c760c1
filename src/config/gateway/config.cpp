#include "config/gateway/config.hpp"

#include "config/record_reader.hpp"
#include "config/value_readers.hpp"

namespace admin_cli {
namespace {

// `listener` and `app` take arrays only; a single table under either key is refused.
const RecordReader<Config> kConfig{"config", UnknownKeys::reject, Positional::refused, {
    key("auth", &Config::auth, read_auth_section),
    key("vapi", &Config::vapi, read_vapi_section),
    key("listener", &Config::listener, list_of(read_listener)),
    key("server", &Config::server, read_server_section, required),
    key("ml", &Config::ml, read_ml_section),
    key("db", &Config::db, read_db_section),
    key("websocket_default", &Config::websocket_default, read_websocket_settings),
    key("admin", &Config::admin, read_admin_section),
    key("app", &Config::app, list_of(read_app_config)),
    key("headers", &Config::headers, read_headers),
}};

constexpr std::string_view kAnyAddressPrefix = "0.0.0.0:";

}  // namespace

Config read_gateway_config(const toml::table& document) { return kConfig(document); }

ClientConfig to_client_config(const Config& config) {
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
