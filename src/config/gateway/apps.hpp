#pragma once
// The applications behind the gateway, the WebSocket limits and the identity header names.

#include "config/duration.hpp"
#include "core/ip_network.hpp"

#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace admin_cli {

struct WebSocketSettings {
    std::uint32_t read_buffer = 16'384;
    std::uint32_t write_buffer = 16'384;
    std::uint32_t max_message_size = 4'194'304;
    std::uint32_t max_frame_size = 1'048'576;
    bool strict = false;

    friend bool operator==(const WebSocketSettings&, const WebSocketSettings&) = default;
};

enum class AppClientProtocol { http1_0, http1_1, http2 };

struct AppConfig {
    std::string name;
    bool allow_tokens = true;
    std::vector<std::string> allow_groups;
    std::string url;
    std::optional<std::string> icon;
    std::optional<std::vector<std::uint8_t>> icon_image;
    std::vector<std::string> hosts;
    std::string remote;
    bool compress = false;
    AppClientProtocol client = AppClientProtocol::http1_1;
    Duration timeout{10, 0};
    bool use_auth = true;
    bool holvane_api = false;
    bool hidden = false;
    bool skip_remote_tls_verify = false;
    std::optional<WebSocketSettings> websocket;
    std::optional<nlohmann::json> settings;
    std::vector<IpNetwork> allow;

    friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

struct Headers {
    std::string jwt_assertion = "X-JWT-Assertion";
    std::string user = "X-Holvane-User";
    std::string real_ip = "X-Real-IP";
    std::string authorization = "X-Holvane-Authorization";
    std::string via = "Via";

    friend bool operator==(const Headers&, const Headers&) = default;
};

AppConfig read_app_config(const toml::node& value);
WebSocketSettings read_websocket_settings(const toml::node& value);
Headers read_headers(const toml::node& value);

}  // namespace admin_cli
