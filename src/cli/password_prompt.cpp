#include "cli/password_prompt.hpp"

#include "core/error.hpp"
#include "core/file_descriptor.hpp"
#include "core/terminal_text.hpp"
#include "core/unicode_text.hpp"

#include <poll.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace admin_cli {
namespace {

int open_terminal(int flags) {
    const int fd = ::open("/dev/tty", flags | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw io_error(errno);
    return fd;
}

void write_prompt(int fd, const std::string& user) {
    // The name may come from the gateway, through completion; it must not drive the terminal.
    if (const int error = write_all(fd, "Password for user '" + terminal_safe_text(user) + "': "))
        throw io_error(error);
}

// Echo must come back whatever ends or suspends the read, or the operator's shell is left
// typing blind. The handler only records a signal; the read loop sees the record, restores
// the terminal, and only then lets the signal take its default course: the run ends, or the
// job stops and, once continued, hides the input again and asks anew.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int kStoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kRecordedSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU};

volatile std::sig_atomic_t g_received[NSIG];

void record_signal(int sig) {
    g_received[sig] = 1;
}

bool any_received() {
    for (int sig : kRecordedSignals)
        if (g_received[sig] != 0) return true;
    return false;
}

// Installs the recorder for the signals above, without SA_RESTART so that a call they
// interrupt returns. The signals that come from outside (the keyboard, kill) are blocked
// except while waiting for input, so none slips in between a check and the wait. SIGTTIN and
// SIGTTOU stay open: the terminal sends them to a background job that reads or changes its
// settings, and a blocked one would let a background job switch echo off.
class SignalRecorder {
  public:
    SignalRecorder() {
        for (int sig : kRecordedSignals) g_received[sig] = 0;
        struct sigaction action {};
        action.sa_handler = record_signal;
        sigemptyset(&action.sa_mask);
        for (int sig : kRecordedSignals) sigaddset(&action.sa_mask, sig);
        for (std::size_t i = 0; i < std::size(kRecordedSignals); ++i)
            ::sigaction(kRecordedSignals[i], &action, &previous_[i]);
        sigset_t outside;
        sigemptyset(&outside);
        for (int sig : kEndingSignals) sigaddset(&outside, sig);
        sigaddset(&outside, SIGTSTP);
        ::sigprocmask(SIG_BLOCK, &outside, &previous_mask_);
    }
    SignalRecorder(const SignalRecorder&) = delete;
    SignalRecorder& operator=(const SignalRecorder&) = delete;
    ~SignalRecorder() {
        // Handlers first: a signal still pending meets its previous disposition when unblocked.
        for (std::size_t i = 0; i < std::size(kRecordedSignals); ++i)
            ::sigaction(kRecordedSignals[i], &previous_[i], nullptr);
        ::sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
    }

    // The signal mask to wait with: the one in force before the prompt.
    const sigset_t& wait_mask() const { return previous_mask_; }

  private:
    struct sigaction previous_[std::size(kRecordedSignals)]{};
    sigset_t previous_mask_{};
};

// Switches echo off (keeping the echo of the final line feed) and restores the settings it
// found. A background job is stopped by SIGTTOU before either takes effect.
class EchoOff {
  public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (::tcgetattr(fd, &saved_) != 0) throw io_error(errno);
        struct termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        if (::tcsetattr(fd, TCSAFLUSH, &quiet) == 0) {
            armed_ = true;
        } else if (errno != EINTR || !any_received()) {
            throw io_error(errno);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    ~EchoOff() {
        if (!armed_) return;
        while (::tcsetattr(fd_, TCSAFLUSH, &saved_) != 0 && errno == EINTR && g_received[SIGTTOU] == 0) {}
    }

    bool armed() const { return armed_; }

  private:
    int fd_;
    struct termios saved_ {};
    bool armed_ = false;
};

// Reads up to and including the first line feed, or to the end of input. Returns false when
// a recorded signal interrupted the read.
bool read_line(int fd, SecretBuffer& line, const sigset_t& wait_mask) {
    for (;;) {
        if (any_received()) return false;
        struct pollfd wait {
            fd, POLLIN, 0
        };
        if (::ppoll(&wait, 1, nullptr, &wait_mask) < 0) {
            if (errno == EINTR) continue;
            throw io_error(errno);
        }
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw io_error(errno);
        }
        if (n == 0) return true;
        line.push_back(byte);
        if (byte == '\n') return true;
    }
}

// Lets each recorded signal take its default action now that the terminal is restored. An
// ending signal ends the run; a stopping one returns once the job is continued.
void take_default_actions() {
    for (int sig : kRecordedSignals) {
        if (g_received[sig] == 0) continue;
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigemptyset(&default_action.sa_mask);
        struct sigaction previous {};
        ::sigaction(sig, &default_action, &previous);
        sigset_t just_this;
        sigemptyset(&just_this);
        sigaddset(&just_this, sig);
        sigset_t previous_mask;
        ::sigprocmask(SIG_UNBLOCK, &just_this, &previous_mask);
        ::raise(sig);
        ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
        ::sigaction(sig, &previous, nullptr);
    }
}

bool stop_was_received() {
    for (int sig : kStoppingSignals)
        if (g_received[sig] != 0) return true;
    return false;
}

// The line-ending and UTF-8 rules of the prompt, on bytes already read (including the line
// feed, if one came).
SecretString finish_password_line(SecretBuffer& line) {
    SecretString secret = line.take();
    std::string& text = secret.buffer();
    if (text.empty() || text.back() != '\n') throw CoreError::io("unexpected end of file");
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (!is_valid_utf8(text)) throw CoreError::io("stream did not contain valid UTF-8");
    return secret;
}

}  // namespace

SecretString prompt_password(const std::string& user) {
    {
        FileDescriptor out{open_terminal(O_WRONLY)};
        write_prompt(out.get(), user);
    }
    FileDescriptor in{open_terminal(O_RDWR)};
    SecretBuffer line;
    for (bool first = true;; first = false) {
        // Asked anew after a stop: the shell has written over the terminal meanwhile. The
        // prompt is written before the recorder is in place, so a background job that may
        // not write is stopped by the terminal as usual.
        if (!first) write_prompt(in.get(), user);
        bool complete = false;
        {
            SignalRecorder recorder;
            EchoOff quiet{in.get()};
            if (quiet.armed()) complete = read_line(in.get(), line, recorder.wait_mask());
        }
        if (complete && !any_received()) break;
        line.clear();
        const bool resume = stop_was_received();
        take_default_actions();
        // Only an ignored or caught ending signal comes back here.
        if (!resume) throw io_error(EINTR);
    }
    return finish_password_line(line);
}

}  // namespace admin_cli
