#pragma once
// A clean stop for a run of many changes. While a StopSignals lives, SIGINT, SIGTERM and SIGHUP
// no longer end the process: the first asks the run to stop before its next request, the second
// ends the request in flight at once, and any further one ends the process as usual. Standard
// output going away (its reader gone, its terminal hung up) asks for the same stop as the first
// signal, since the report could no longer be read there.

#include <utility>  // Boost 1.74's Asio misses this include under C++23

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <functional>
#include <optional>
#include <string>

namespace admin_cli {

class StopSignals {
  public:
    // `at_once` runs on `io` when the second signal comes, while a request is in flight.
    StopSignals(boost::asio::io_context& io, std::function<void()> at_once);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Collects the signals that came meanwhile: true once a stop is asked for.
    bool stop_requested();

    // Why the run stopped, for the operator: "SIGTERM", "standard output closed"; none yet.
    const std::optional<std::string>& reason() const { return reason_; }

  private:
    void wait();

    boost::asio::io_context& io_;
    boost::asio::signal_set signals_;
    std::function<void()> at_once_;
    int received_ = 0;
    std::optional<std::string> reason_;
    bool output_may_go_;  // standard output is a pipe, a socket or a terminal
};

// True when writing to `fd` can no longer reach anyone: a pipe whose reader is gone, a terminal
// that hung up. A file, or a pipe that is merely full, is not gone.
bool output_gone(int fd);

// True when `fd` is of a kind whose reader can go away: a pipe, a socket or a terminal. A file
// or /dev/null stays, so a run need not ask after it before each request.
bool output_may_go(int fd);

}  // namespace admin_cli
