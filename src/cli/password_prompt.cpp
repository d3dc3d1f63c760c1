#include "cli/password_prompt.hpp"

#include "core/error.hpp"
#include "core/file_descriptor.hpp"
#include "core/unicode_text.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace admin_cli {
namespace {

CoreError system_error() { return CoreError::io(system_error_text(errno)); }

int open_terminal(int flags) {
    const int fd = ::open("/dev/tty", flags | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw system_error();
    return fd;
}

// Echo must come back whatever ends the read, a signal included, or the operator's shell is
// left typing blind. The handlers below only call async-signal-safe functions.
int g_terminal_fd = -1;
struct termios g_saved;
struct termios g_quiet;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

void restore_and_reraise(int sig) {
    ::tcsetattr(g_terminal_fd, TCSAFLUSH, &g_saved);
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

void suspend_with_echo(int sig) {
    ::tcsetattr(g_terminal_fd, TCSAFLUSH, &g_saved);
    std::signal(sig, SIG_DFL);
    ::raise(sig);
    // Resumed: hide the input again.
    std::signal(sig, suspend_with_echo);
    ::tcsetattr(g_terminal_fd, TCSAFLUSH, &g_quiet);
}

class EchoOff {
public:
    explicit EchoOff(int fd) {
        if (::tcgetattr(fd, &g_saved) != 0) throw system_error();
        g_quiet = g_saved;
        g_quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        g_quiet.c_lflag |= ECHONL;  // the final line feed still shows
        g_terminal_fd = fd;
        for (int sig : kEndingSignals) previous_[index(sig)] = std::signal(sig, restore_and_reraise);
        previous_tstp_ = std::signal(SIGTSTP, suspend_with_echo);
        if (::tcsetattr(fd, TCSAFLUSH, &g_quiet) != 0) {
            const int saved_errno = errno;
            restore_handlers();
            errno = saved_errno;
            throw system_error();
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    ~EchoOff() {
        ::tcsetattr(g_terminal_fd, TCSAFLUSH, &g_saved);
        restore_handlers();
        g_terminal_fd = -1;
    }

private:
    static std::size_t index(int sig) {
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            if (kEndingSignals[i] == sig) return i;
        return 0;
    }
    void restore_handlers() {
        for (int sig : kEndingSignals) std::signal(sig, previous_[index(sig)]);
        std::signal(SIGTSTP, previous_tstp_);
    }

    using Handler = void (*)(int);
    Handler previous_[std::size(kEndingSignals)] = {};
    Handler previous_tstp_ = SIG_DFL;
};

// Reads up to and including the first line feed, or to the end of input.
void read_line(int fd, std::string& line) {
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw system_error();
        }
        if (n == 0) return;
        if (line.size() == line.capacity()) {
            // Grow by hand so the old buffer is wiped rather than freed with the secret in it.
            std::string larger;
            larger.reserve(line.capacity() * 2 + 64);
            larger = line;
            wipe_string(line);
            line.swap(larger);
        }
        line.push_back(byte);
        if (byte == '\n') return;
    }
}

}  // namespace

SecretString finish_password_line(std::string& line) {
    SecretString secret{std::move(line)};
    std::string& text = secret.buffer();
    if (text.empty() || text.back() != '\n') throw CoreError::io("unexpected end of file");
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (!is_valid_utf8(text)) throw CoreError::io("stream did not contain valid UTF-8");
    return secret;
}

SecretString prompt_password(const std::string& user) {
    {
        FileDescriptor out{open_terminal(O_WRONLY)};
        if (const int error = write_all(out.get(), "Password for user '" + user + "': "))
            throw CoreError::io(system_error_text(error));
    }
    FileDescriptor in{open_terminal(O_RDWR)};
    std::string line;
    line.reserve(256);
    try {
        EchoOff quiet{in.get()};
        read_line(in.get(), line);
    } catch (...) {
        wipe_string(line);
        throw;
    }
    return finish_password_line(line);
}

}  // namespace admin_cli
