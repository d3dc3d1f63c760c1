/*
 * Defines the records for gateway applications together with the tables that read them from TOML.
 * A record's member initialisers hold its defaults, and its table names the keys, their value
 * readers and which key is required, so a new setting needs both a member and a key. The tables
 * are inline constants, one object each for the whole program, and the websocket table comes
 * before the app table that refers to it.
 */
#pragma once
// The applications behind the gateway, the WebSocket limits and the identity header names.

#include "config/count_value.hpp"
#include "core/duration.hpp"
#include "config/duration_value.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"
#include "core/ip_network.hpp"

#include <nlohmann/json.hpp>
#include "config/toml.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace admin_cli {

// The sizes are read with read_count, whose suffixes are decimal: "16k" gives 16000, less than the
// default 16384, and "4m" gives 4000000, less than 4194304. By default the message limit is four
// times the frame limit.
struct WebSocketSettings {
    std::uint32_t read_buffer = 16'384;
    std::uint32_t write_buffer = 16'384;
    std::uint32_t max_message_size = 4'194'304;
    std::uint32_t max_frame_size = 1'048'576;
    bool strict = false;

    friend bool operator==(const WebSocketSettings&, const WebSocketSettings&) = default;
};

// No key is marked required, so a file may set just one limit.
inline const RecordReader<WebSocketSettings> kWebSocket{
    "websocket",
    UnknownKeys::reject,
    Positional::accepted,
    {
        key("read_buffer", &WebSocketSettings::read_buffer, read_count),
        key("write_buffer", &WebSocketSettings::write_buffer, read_count),
        key("max_message_size", &WebSocketSettings::max_message_size, read_count),
        key("max_frame_size", &WebSocketSettings::max_frame_size, read_count),
        key("strict", &WebSocketSettings::strict, read_boolean),
    }};

enum class AppClientProtocol { http1_0, http1_1, http2 };

// Two spellings share http1_1, so the written text cannot be recovered from the value.
inline constexpr std::pair<std::string_view, AppClientProtocol> kClientProtocols[] = {
    {"http1.0", AppClientProtocol::http1_0},
    {"http1", AppClientProtocol::http1_1},
    {"http1.1", AppClientProtocol::http1_1},
    {"http2", AppClientProtocol::http2},
};

// `remote` starts empty and is the key the table requires; `name` and `url` start empty too but
// may be left out.
struct AppConfig {
    std::string name;
    bool allow_tokens = true;
    std::vector<std::string> allow_groups;
    std::string url;
    // Optional so that an absent icon differs from an empty text.
    std::optional<std::string> icon;
    std::optional<std::vector<std::uint8_t>> icon_image;
    std::vector<std::string> hosts;
    std::string remote;
    bool compress = false;
    AppClientProtocol client = AppClientProtocol::http1_1;
    // Ten seconds and no nanoseconds; a file may write the same as 10, 10.0 or "10s".
    Duration timeout{10, 0};
    bool use_auth = true;
    bool holvane_api = false;
    bool hidden = false;
    bool skip_remote_tls_verify = false;
    // No value is not the same as default WebSocketSettings, and the two compare unequal.
    std::optional<WebSocketSettings> websocket;
    std::optional<nlohmann::json> settings;
    std::vector<IpNetwork> allow;

    friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

// std::cref refers to kWebSocket instead of copying it. That needs kWebSocket to be initialised
// first, which its earlier definition in this header ensures for inline variables.
inline const RecordReader<AppConfig> kApp{
    "app",
    UnknownKeys::reject,
    Positional::accepted,
    {
        key("name", &AppConfig::name, read_text),
        key("allow_tokens", &AppConfig::allow_tokens, read_boolean),
        key("allow_groups", &AppConfig::allow_groups, read_text_list),
        key("url", &AppConfig::url, read_text),
        key("icon", &AppConfig::icon, read_text),
        key("icon_image", &AppConfig::icon_image, list_of(read_byte)),
        key("hosts", &AppConfig::hosts, read_text_list),
        key("remote", &AppConfig::remote, read_text, required),
        key("compress", &AppConfig::compress, read_boolean),
        key("client", &AppConfig::client, choice_of(kClientProtocols)),
        key("timeout", &AppConfig::timeout, read_duration),
        key("use_auth", &AppConfig::use_auth, read_boolean),
        key("holvane_api", &AppConfig::holvane_api, read_boolean),
        key("hidden", &AppConfig::hidden, read_boolean),
        key("skip_remote_tls_verify", &AppConfig::skip_remote_tls_verify, read_boolean),
        key("websocket", &AppConfig::websocket, std::cref(kWebSocket)),
        key("settings", &AppConfig::settings, read_json_value),
        key("allow", &AppConfig::allow, read_ip_network_list),
    }};

// Each member holds a header's name, not its value, and each name has its own key.
struct Headers {
    std::string jwt_assertion = "X-JWT-Assertion";
    std::string user = "X-Holvane-User";
    std::string real_ip = "X-Real-IP";
    std::string authorization = "X-Holvane-Authorization";
    std::string via = "Via";

    friend bool operator==(const Headers&, const Headers&) = default;
};

// Without a required key, a file can rename one header and leave out the rest.
inline const RecordReader<Headers> kHeaders{"headers",
                                            UnknownKeys::reject,
                                            Positional::accepted,
                                            {
                                                key("jwt_assertion", &Headers::jwt_assertion, read_text),
                                                key("user", &Headers::user, read_text),
                                                key("real_ip", &Headers::real_ip, read_text),
                                                key("authorization", &Headers::authorization, read_text),
                                                key("via", &Headers::via, read_text),
                                            }};

}  // namespace admin_cli
