#pragma once
// The gateway's own sections: server, listeners with their TLS table, and the admin section.

#include "config/duration.hpp"
#include "core/ip_network.hpp"

#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace admin_cli {

struct ServerConfig {
    Duration timeout;
    std::uint32_t master_threads = 1;
    std::uint32_t worker_threads = 1;
    std::optional<std::string> http_log;
    std::optional<std::string> default_app;
    std::optional<std::uint32_t> max_body_size;
    std::optional<std::string> user;
    std::optional<std::string> remote_real_ip;

    friend bool operator==(const ServerConfig&, const ServerConfig&) = default;
};

enum class TlsProtocol { tls1_2, tls1_3 };

struct TlsConfig {
    std::string cert;
    std::string key;
    std::vector<TlsProtocol> protocols{TlsProtocol::tls1_2, TlsProtocol::tls1_3};

    friend bool operator==(const TlsConfig&, const TlsConfig&) = default;
};

enum class ListenerProtocol { http1, http2 };

struct ListenerConfig {
    std::string bind;
    std::uint32_t max_clients = 100;
    std::uint32_t max_workers = 200;
    std::optional<TlsConfig> tls;  // absent: plain HTTP
    std::optional<std::string> app;
    ListenerProtocol protocol = ListenerProtocol::http1;
    std::vector<IpNetwork> allow;

    friend bool operator==(const ListenerConfig&, const ListenerConfig&) = default;
};

struct AdminConfig {
    std::string key_file;
    std::vector<IpNetwork> allow;
    Duration max_time_diff{300, 0};

    friend bool operator==(const AdminConfig&, const AdminConfig&) = default;
};

ServerConfig read_server_section(const toml::node& value);
ListenerConfig read_listener(const toml::node& value);
AdminConfig read_admin_section(const toml::node& value);

}  // namespace admin_cli
