#pragma once
// Sends a journal line to the local syslog daemon, so that a site's log pipeline collects it
// centrally: one datagram to a Unix socket, facility authpriv, severity notice.

#include <string>
#include <string_view>

namespace admin_cli {

inline constexpr const char* kDefaultSyslogSocket = "/dev/log";

// The datagram: "<PRI>Mmm dd hh:mm:ss admin-cli[PID]: " and `message` without its line feed.
std::string syslog_datagram(std::string_view message, long pid);

// Fails with Io naming the socket when it cannot be reached.
void send_syslog(const std::string& socket_path, std::string_view message);

}  // namespace admin_cli
