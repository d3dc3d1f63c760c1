#pragma once
// The gateway's whole configuration file, and the client settings derived from it.

#include "config/client_config.hpp"
#include "config/gateway/apps.hpp"
#include "config/gateway/auth.hpp"
#include "config/gateway/server.hpp"
#include "config/gateway/services.hpp"

#include "config/toml.hpp"

#include <optional>
#include <vector>

namespace admin_cli {

struct Config {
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

    friend bool operator==(const Config&, const Config&) = default;
};

// Reads the document's top-level table; throws InvalidData when it is no gateway file.
Config read_gateway_config(const toml::table& document);

// The admin endpoint of the first listener, the admin key file and the server time-out.
// The key file is returned as written.
ClientConfig to_client_config(const Config& config);

}  // namespace admin_cli
