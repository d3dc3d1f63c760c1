/*
 * Notices when a run should end early: a caught signal, or standard output whose reader has gone.
 * No thread waits for signals; their handlers run when stop_requested polls `io`, or while
 * something else runs it.
 */
#include "cli/stop_signals.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace admin_cli {
namespace {

std::string signal_name(int number) {
    switch (number) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    }
    return "signal " + std::to_string(number);
}

}  // namespace

StopSignals::StopSignals(boost::asio::io_context& io, std::function<void()> at_once)
    : io_(io),
      signals_(io, SIGINT, SIGTERM, SIGHUP),
      at_once_(std::move(at_once)),
      output_may_go_(output_may_go(STDOUT_FILENO)) {
    wait();
}

StopSignals::~StopSignals() {
    boost::system::error_code ignored;
    signals_.cancel(ignored);
    signals_.clear(ignored);
    // The cancelled wait's handler, so that nothing of this object is left queued on `io`.
    io_.restart();
    io_.poll();
}

// One async_wait delivers one signal, so the first handler must wait again to catch a second.
// SIGINT followed by SIGTERM leaves the reason at "SIGINT" and calls `at_once_`.
void StopSignals::wait() {
    signals_.async_wait([this](const boost::system::error_code& error, int number) {
        if (error) return;
        ++received_;
        if (!reason_) reason_ = signal_name(number);
        if (received_ == 1) {
            wait();
            return;
        }
        // The operator insists: the request in flight ends now, and a further signal is no
        // longer caught.
        boost::system::error_code ignored;
        signals_.clear(ignored);
        if (at_once_) at_once_();
    });
}

// An io_context that ran out of work stays stopped, and poll would then run nothing without the
// restart.
bool StopSignals::stop_requested() {
    io_.restart();
    io_.poll();
    if (!reason_ && output_may_go_ && output_gone(STDOUT_FILENO)) reason_ = "standard output closed";
    return reason_.has_value();
}

bool output_may_go(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return false;
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || ::isatty(fd) == 1;
}

// The zero time-out makes this a check without waiting. poll reports POLLERR and POLLHUP even
// though only POLLOUT is asked for.
bool output_gone(int fd) {
    pollfd watched{fd, POLLOUT, 0};
    if (::poll(&watched, 1, 0) != 1) return false;
    return (watched.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace admin_cli
