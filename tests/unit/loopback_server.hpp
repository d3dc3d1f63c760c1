#pragma once
// Small servers on 127.0.0.1 for the transport's tests, each on its own thread, seeing the bytes
// that really go on the wire.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace admin_cli {

using namespace std::chrono_literals;

// One accepted connection, plain or TLS.
class Peer {
  public:
    Peer(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    ~Peer() {
        if (ssl_) SSL_free(ssl_);
    }

    bool start_tls(SSL_CTX* context) {
        ssl_ = SSL_new(context);
        SSL_set_fd(ssl_, fd_);
        return SSL_accept(ssl_) == 1;
    }

    // The head and, by its content-length, the body.
    std::string read_request() {
        std::string data;
        std::size_t head_end;
        while ((head_end = data.find("\r\n\r\n")) == std::string::npos)
            if (!read_some(data)) return data;
        std::size_t length = 0;
        if (auto at = data.find("\r\ncontent-length: "); at != std::string::npos && at < head_end)
            length = std::stoul(data.substr(at + 18));
        while (data.size() < head_end + 4 + length)
            if (!read_some(data)) break;
        return data;
    }

    void write(std::string_view data) {
        while (!data.empty()) {
            auto n = ssl_ ? SSL_write(ssl_, data.data(), static_cast<int>(data.size()))
                          : ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Closes with a TCP reset instead of an orderly end.
    void reset() {
        linger hard{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }

    void wait_until_stopped() {
        while (!stopping_) std::this_thread::sleep_for(10ms);
    }

  private:
    // Gives up when the server stops, so that a client keeping its connection open cannot hold
    // the server's thread.
    bool read_some(std::string& data) {
        if (!ssl_ || SSL_pending(ssl_) == 0) {
            pollfd ready{fd_, POLLIN, 0};
            while (::poll(&ready, 1, 20) == 0)
                if (stopping_) return false;
        }
        char chunk[16384];
        auto n = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        data.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_;
    const std::atomic<bool>& stopping_;
    SSL* ssl_ = nullptr;
};

// Serves connections one after the other; records every request it reads. Listens on
// 127.0.0.1 unless told another loopback address (and port, to share one with another server).
class LoopbackServer {
  public:
    using Handler = std::function<void(LoopbackServer&, Peer&)>;

    explicit LoopbackServer(Handler handler, SSL_CTX* tls = nullptr, std::string host = "127.0.0.1",
                            std::uint16_t port = 0)
        : handler_(std::move(handler)), tls_(tls), host_(std::move(host)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, host_.c_str(), &address.sin_addr);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 8) != 0)
            throw std::runtime_error("cannot listen on " + host_);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }

    std::uint16_t port() const { return port_; }
    std::string origin() const { return origin(host_); }
    std::string origin(std::string_view host) const {
        return std::string{tls_ ? "https://" : "http://"} + std::string{host} + ":" + std::to_string(port_);
    }

    void record(std::string request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Connections accepted, and those the server has closed after its handler returned.
    int connections() const { return accepted_; }
    int closed() const { return closed_; }

  private:
    void serve() {
        while (!stopping_) {
            pollfd ready{listener_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            ++accepted_;
            {
                Peer peer(fd, stopping_);
                if (!tls_ || peer.start_tls(tls_)) handler_(*this, peer);
            }
            ::close(fd);
            ++closed_;
        }
    }

    Handler handler_;
    SSL_CTX* tls_;
    std::string host_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> closed_{0};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// Reads the request and answers with fixed bytes.
LoopbackServer::Handler answer(std::string reply) {
    return [reply](LoopbackServer& server, Peer& peer) {
        server.record(peer.read_request());
        peer.write(reply);
    };
}

}  // namespace admin_cli
