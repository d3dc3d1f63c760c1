#pragma once
// The gateway's whole configuration file, and the client settings derived from it.

#include "config/client_config.hpp"
#include "config/gateway/apps.hpp"
#include "config/gateway/auth.hpp"
#include "config/gateway/server.hpp"
#include "config/gateway/services.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"

#include "config/toml.hpp"

#include <optional>
#include <vector>

namespace admin_cli {

struct GatewayConfig {
    std::optional<AuthConfig> auth;
    std::optional<VapiConfig> vapi;
    std::vector<ListenerConfig> listener;
    ServerConfig server;
    std::optional<MlConfig> ml;
    std::optional<DbConfig> db;
    WebSocketSettings websocket_default;
    std::optional<AdminConfig> admin;
    std::vector<AppConfig> app;
    Headers headers;

    friend bool operator==(const GatewayConfig&, const GatewayConfig&) = default;
};

// `listener` and `app` take arrays only; a single table under either key is refused.
inline const RecordReader<GatewayConfig> kConfig{
    "config",
    UnknownKeys::reject,
    Positional::refused,
    {
        key("auth", &GatewayConfig::auth, std::cref(kAuth)),
        key("vapi", &GatewayConfig::vapi, std::cref(kVapi)),
        key("listener", &GatewayConfig::listener, list_of(std::cref(kListener))),
        key("server", &GatewayConfig::server, std::cref(kServer), required),
        key("ml", &GatewayConfig::ml, std::cref(kMl)),
        key("db", &GatewayConfig::db, std::cref(kDb)),
        key("websocket_default", &GatewayConfig::websocket_default, std::cref(kWebSocket)),
        key("admin", &GatewayConfig::admin, std::cref(kAdmin)),
        key("app", &GatewayConfig::app, list_of(std::cref(kApp))),
        key("headers", &GatewayConfig::headers, std::cref(kHeaders)),
    }};

// Reads the document's top-level table; throws InvalidData when it is no gateway file.
GatewayConfig read_gateway_config(const toml::table& document);

// The admin endpoint of the first listener, the admin key file and the server time-out.
// The key file is returned as written.
ClientConfig to_client_config(const GatewayConfig& config);

}  // namespace admin_cli
