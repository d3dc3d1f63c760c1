/*
 * Turns the `app`, `websocket` and `headers` tables of a gateway configuration into AppConfig,
 * WebSocketSettings and Headers. Each record has a constant table that ties a key to a member and
 * to the reader of its value; the functions at the end apply a table to a node. The websocket
 * table is defined before the app table, which refers to it.
 */
#include "config/gateway/apps.hpp"

#include "config/duration_value.hpp"
#include "config/count_value.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"

namespace admin_cli {
namespace {

// "http1" and "http1.1" are two spellings of the same protocol.
constexpr std::pair<std::string_view, AppClientProtocol> kClientProtocols[] = {
    {"http1.0", AppClientProtocol::http1_0},
    {"http1", AppClientProtocol::http1_1},
    {"http1.1", AppClientProtocol::http1_1},
    {"http2", AppClientProtocol::http2},
};

const RecordReader<WebSocketSettings> kWebSocket{"websocket", UnknownKeys::reject, Positional::accepted, {
    key("read_buffer", &WebSocketSettings::read_buffer, read_count),
    key("write_buffer", &WebSocketSettings::write_buffer, read_count),
    key("max_message_size", &WebSocketSettings::max_message_size, read_count),
    key("max_frame_size", &WebSocketSettings::max_frame_size, read_count),
    key("strict", &WebSocketSettings::strict, read_boolean),
}};

// `remote` is the one key marked required. std::cref hands over the websocket reader by reference,
// so that reader must be constructed earlier and live as long; the order of definition gives both.
const RecordReader<AppConfig> kApp{"app", UnknownKeys::reject, Positional::accepted, {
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

// No key is marked required here, as the names have defaults in Headers.
const RecordReader<Headers> kHeaders{"headers", UnknownKeys::reject, Positional::accepted, {
    key("jwt_assertion", &Headers::jwt_assertion, read_text),
    key("user", &Headers::user, read_text),
    key("real_ip", &Headers::real_ip, read_text),
    key("authorization", &Headers::authorization, read_text),
    key("via", &Headers::via, read_text),
}};

}  // namespace

// These add no handling of their own, so an error thrown while a table reads goes straight to the
// caller.
AppConfig read_app_config(const toml::node& value) { return kApp(value); }
WebSocketSettings read_websocket_settings(const toml::node& value) { return kWebSocket(value); }
Headers read_headers(const toml::node& value) { return kHeaders(value); }

}  // namespace admin_cli
