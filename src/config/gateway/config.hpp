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

// `listener` and `app` take arrays only; a single table under either key is refused.
inline const RecordReader<Config> kConfig{
    "config",
    UnknownKeys::reject,
    Positional::refused,
    {
        key("auth", &Config::auth, std::cref(kAuth)),
        key("vapi", &Config::vapi, std::cref(kVapi)),
        key("listener", &Config::listener, list_of(std::cref(kListener))),
        key("server", &Config::server, std::cref(kServer), required),
        key("ml", &Config::ml, std::cref(kMl)),
        key("db", &Config::db, std::cref(kDb)),
        key("websocket_default", &Config::websocket_default, std::cref(kWebSocket)),
        key("admin", &Config::admin, std::cref(kAdmin)),
        key("app", &Config::app, list_of(std::cref(kApp))),
        key("headers", &Config::headers, std::cref(kHeaders)),
    }};

// Reads the document's top-level table; throws InvalidData when it is no gateway file.
Config read_gateway_config(const toml::table& document);

// The admin endpoint of the first listener, the admin key file and the server time-out.
// The key file is returned as written.
ClientConfig to_client_config(const Config& config);

}  // namespace admin_cli
