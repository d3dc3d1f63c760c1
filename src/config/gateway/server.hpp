/*
 * Defines the records for the gateway's own sections together with the readers that fill them, and
 * kConfig refers to those readers for the whole file. Fields without a required key fall back on
 * their member initializers or stay empty optionals. Nested readers are held by reference, so kTls
 * comes before kListener. to_client_config later draws on these records: the server time-out, the
 * first listener's address and TLS table, and the admin key file.
 */
#pragma once
// The gateway's own sections: server, listeners with their TLS table, and the admin section.

#include "config/count_value.hpp"
#include "core/duration.hpp"
#include "config/duration_value.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"
#include "core/ip_network.hpp"

#include "config/toml.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace admin_cli {

struct ServerConfig {
    // Has no default, as its key is required. to_client_config also uses it as the client's
    // time-out.
    Duration timeout;
    std::uint32_t master_threads = 1;
    std::uint32_t worker_threads = 1;
    // For the optional settings an absent key stays distinct from a value given in the file, even
    // an empty text.
    std::optional<std::string> http_log;
    std::optional<std::string> default_app;
    std::optional<std::uint32_t> max_body_size;
    std::optional<std::string> user;
    std::optional<std::string> remote_real_ip;

    friend bool operator==(const ServerConfig&, const ServerConfig&) = default;
};

inline const RecordReader<ServerConfig> kServer{"server",
                                                UnknownKeys::reject,
                                                Positional::accepted,
                                                {
                                                    key("timeout", &ServerConfig::timeout, read_duration, required),
                                                    key("master_threads", &ServerConfig::master_threads, read_count),
                                                    key("worker_threads", &ServerConfig::worker_threads, read_count),
                                                    key("http_log", &ServerConfig::http_log, read_text),
                                                    key("default_app", &ServerConfig::default_app, read_text),
                                                    key("max_body_size", &ServerConfig::max_body_size, read_count),
                                                    key("user", &ServerConfig::user, read_text),
                                                    key("remote_real_ip", &ServerConfig::remote_real_ip, read_text),
                                                }};

enum class TlsProtocol { tls1_2, tls1_3 };

// The words a file may use in `protocols`; a new enumerator needs a row here to become selectable.
inline constexpr std::pair<std::string_view, TlsProtocol> kTlsProtocols[] = {
    {"tls1.2", TlsProtocol::tls1_2},
    {"tls1.3", TlsProtocol::tls1_3},
};

struct TlsConfig {
    std::string cert;
    std::string key;
    // Both versions apply when the `protocols` key is absent.
    std::vector<TlsProtocol> protocols{TlsProtocol::tls1_2, TlsProtocol::tls1_3};

    friend bool operator==(const TlsConfig&, const TlsConfig&) = default;
};

// Because cert and key are required, a listener's `tls` table can't be left empty just to switch
// TLS on.
inline const RecordReader<TlsConfig> kTls{
    "tls",
    UnknownKeys::reject,
    Positional::accepted,
    {
        key("cert", &TlsConfig::cert, read_text, required),
        key("key", &TlsConfig::key, read_text, required),
        key("protocols", &TlsConfig::protocols, list_of(choice_of(kTlsProtocols))),
    }};

enum class ListenerProtocol { http1, http2 };

// `http`, `http1` and `http1.1` all give http1, which is also the default of ListenerConfig. A
// search from enumerator back to word would find several rows.
inline constexpr std::pair<std::string_view, ListenerProtocol> kListenerProtocols[] = {
    {"http", ListenerProtocol::http1},
    {"http1", ListenerProtocol::http1},
    {"http1.1", ListenerProtocol::http1},
    {"http2", ListenerProtocol::http2},
};

struct ListenerConfig {
    std::string bind;
    std::uint32_t max_clients = 100;
    std::uint32_t max_workers = 200;
    std::optional<TlsConfig> tls;  // absent: plain HTTP
    std::optional<std::string> app;
    ListenerProtocol protocol = ListenerProtocol::http1;
    // Empty when the key is absent, since kListener doesn't require it.
    std::vector<IpNetwork> allow;

    friend bool operator==(const ListenerConfig&, const ListenerConfig&) = default;
};

inline const RecordReader<ListenerConfig> kListener{
    "listener",
    UnknownKeys::reject,
    Positional::accepted,
    {
        key("bind", &ListenerConfig::bind, read_text, required),
        key("max_clients", &ListenerConfig::max_clients, read_count),
        key("max_workers", &ListenerConfig::max_workers, read_count),
        key("tls", &ListenerConfig::tls, std::cref(kTls)),
        key("app", &ListenerConfig::app, read_text),
        key("protocol", &ListenerConfig::protocol, choice_of(kListenerProtocols)),
        key("allow", &ListenerConfig::allow, read_ip_network_list),
    }};

// How far the gateway lets a signature's date be from its own clock when its file does not say.
inline constexpr Duration kDefaultMaxTimeDiff{300, 0};

// The whole section is optional in GatewayConfig. Without it, to_client_config leaves the client's
// key_file untouched.
struct AdminConfig {
    std::string key_file;
    std::vector<IpNetwork> allow;
    Duration max_time_diff = kDefaultMaxTimeDiff;

    friend bool operator==(const AdminConfig&, const AdminConfig&) = default;
};

// `key_file` and `allow` must both be present once the section exists; only max_time_diff has a
// default to fall back on.
inline const RecordReader<AdminConfig> kAdmin{"admin",
                                              UnknownKeys::reject,
                                              Positional::accepted,
                                              {
                                                  key("key_file", &AdminConfig::key_file, read_text, required),
                                                  key("allow", &AdminConfig::allow, read_ip_network_list, required),
                                                  key("max_time_diff", &AdminConfig::max_time_diff, read_duration),
                                              }};

}  // namespace admin_cli
