#pragma once
// Name resolution that a caller can stop waiting for. The system's resolver (getaddrinfo, so
// /etc/hosts, nsswitch.conf and DNS as configured) cannot be cancelled and may wait out its own
// retries far beyond a run's time-out; here it runs on a thread of its own, which the caller
// leaves behind when it stops waiting. That thread ends when the system's lookup does and frees
// what it holds; nothing joins it, neither the caller's teardown nor the process's exit.

#include <utility>  // Boost 1.74's Asio misses this include under C++23

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace admin_cli {

class NameLookup {
  public:
    // Starts resolving `host` for TCP to `port`.
    NameLookup(const boost::asio::any_io_executor& executor, const std::string& host, std::uint16_t port);
    ~NameLookup();
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // The addresses in the resolver's order, or the resolver's error as boost::system::system_error
    // (host_not_found, ...); operation_aborted once cancel() was called.
    boost::asio::awaitable<std::vector<boost::asio::ip::tcp::endpoint>> addresses();

    // Ends a pending addresses() now; the lookup itself is left to finish on its own.
    void cancel();

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    boost::asio::posix::stream_descriptor ready_;
};

}  // namespace admin_cli
