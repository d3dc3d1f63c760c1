/*
 * Binds the TOML keys of the server, TLS, listener and admin sections to the fields of their
 * records, and offers functions that turn a node into a record. TLS has no such function, because
 * its table is read as part of a listener. Each reader rejects unknown keys.
 */
#include "config/gateway/server.hpp"

#include "config/duration_value.hpp"
#include "config/count_value.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"

namespace admin_cli {
namespace {

constexpr std::pair<std::string_view, TlsProtocol> kTlsProtocols[] = {
    {"tls1.2", TlsProtocol::tls1_2},
    {"tls1.3", TlsProtocol::tls1_3},
};

// Three spellings lead to the same enumerator, so the word used in the file can't be recovered
// from the record.
constexpr std::pair<std::string_view, ListenerProtocol> kListenerProtocols[] = {
    {"http", ListenerProtocol::http1},
    {"http1", ListenerProtocol::http1},
    {"http1.1", ListenerProtocol::http1},
    {"http2", ListenerProtocol::http2},
};

const RecordReader<ServerConfig> kServer{"server", UnknownKeys::reject, Positional::accepted, {
    key("timeout", &ServerConfig::timeout, read_duration, required),
    key("master_threads", &ServerConfig::master_threads, read_count),
    key("worker_threads", &ServerConfig::worker_threads, read_count),
    key("http_log", &ServerConfig::http_log, read_text),
    key("default_app", &ServerConfig::default_app, read_text),
    key("max_body_size", &ServerConfig::max_body_size, read_count),
    key("user", &ServerConfig::user, read_text),
    key("remote_real_ip", &ServerConfig::remote_real_ip, read_text),
}};

// Certificate and key are both required: a `tls` table that names just one of them is an error.
const RecordReader<TlsConfig> kTls{"tls", UnknownKeys::reject, Positional::accepted, {
    key("cert", &TlsConfig::cert, read_text, required),
    key("key", &TlsConfig::key, read_text, required),
    key("protocols", &TlsConfig::protocols, list_of(choice_of(kTlsProtocols))),
}};

// Only `bind` is required; the nested TLS reader is passed by reference and so must be defined
// first.
const RecordReader<ListenerConfig> kListener{"listener", UnknownKeys::reject, Positional::accepted, {
    key("bind", &ListenerConfig::bind, read_text, required),
    key("max_clients", &ListenerConfig::max_clients, read_count),
    key("max_workers", &ListenerConfig::max_workers, read_count),
    key("tls", &ListenerConfig::tls, std::cref(kTls)),
    key("app", &ListenerConfig::app, read_text),
    key("protocol", &ListenerConfig::protocol, choice_of(kListenerProtocols)),
    key("allow", &ListenerConfig::allow, read_ip_network_list),
}};

// Unlike a listener, the admin section must state its `allow` list.
const RecordReader<AdminConfig> kAdmin{"admin", UnknownKeys::reject, Positional::accepted, {
    key("key_file", &AdminConfig::key_file, read_text, required),
    key("allow", &AdminConfig::allow, read_ip_network_list, required),
    key("max_time_diff", &AdminConfig::max_time_diff, read_duration),
}};

}  // namespace

// A caller passes the section's own node, not the document's top-level table.
ServerConfig read_server_section(const toml::node& value) { return kServer(value); }
ListenerConfig read_listener(const toml::node& value) { return kListener(value); }
AdminConfig read_admin_section(const toml::node& value) { return kAdmin(value); }

}  // namespace admin_cli
