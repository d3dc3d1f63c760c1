/*
 * Wraps a journal line in a syslog header and sends it as one datagram to a Unix socket. Each call
 * opens and closes its own socket, so no connection is kept and a restarted daemon is found again
 * by the next line. Failures are thrown as CoreError, which JournalRecorder turns into a warning.
 */
#include "journal/syslog_send.hpp"

#include "core/error.hpp"
#include "core/file_descriptor.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace admin_cli {
namespace {

constexpr int kAuthpriv = 10;
constexpr int kNotice = 5;

[[noreturn]] void fail(const std::string& socket_path, int error_number) {
    throw CoreError::io("Cannot send the journal line to syslog at " + socket_path + ": " +
                        system_error_text(error_number));
}

}  // namespace

std::string syslog_datagram(std::string_view message, long pid) {
    if (message.ends_with('\n')) message.remove_suffix(1);
    // The local daemon reads the time stamp the way the C library's syslog writes it.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
    // The priority is facility * 8 + severity: 10 * 8 + 5 = 85, sent as <85>.
    return "<" + std::to_string(kAuthpriv * 8 + kNotice) + ">" + stamp + " admin-cli[" + std::to_string(pid) +
           "]: " + std::string{message};
}

void send_syslog(const std::string& socket_path, std::string_view message) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminator must fit too, so a path as long as sun_path is already refused; the copy
    // below takes size + 1 bytes.
    if (socket_path.size() >= sizeof address.sun_path) fail(socket_path, ENAMETOOLONG);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    const FileDescriptor socket{::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (socket.get() < 0) fail(socket_path, errno);
    const std::string datagram = syslog_datagram(message, static_cast<long>(::getpid()));
    // A datagram goes out whole or not at all, so no loop for partial writes is needed.
    const auto sent = ::sendto(socket.get(), datagram.data(), datagram.size(), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent < 0) fail(socket_path, errno);
}

}  // namespace admin_cli
