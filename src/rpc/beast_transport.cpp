// The HTTP(S) transport on Boost.Beast over Boost.Asio and OpenSSL. This is the only file that
// includes Asio and Beast, which keeps their compile time in one place.

#include "rpc/http_transport.hpp"

#include "core/ascii.hpp"
#include "core/error.hpp"
#include "core/log.hpp"
#include "core/secret.hpp"
#include "rpc/http_reply.hpp"
#include "rpc/rpc_envelope.hpp"
#include "rpc/tls_trust.hpp"
#include "rpc/url.hpp"

#include <utility>  // Boost 1.74's Asio misses this include under C++23

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

namespace admin_cli {
namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using asio::use_awaitable;

using boost::system::error_code;
using boost::system::system_error;

constexpr int max_redirects = 10;
// Bytes asked of the socket per read. Small steps keep the time-out's timer running on time
// however fast a peer sends.
constexpr std::size_t read_size = 64 * 1024;
constexpr std::string_view log_target = "holvane::rpc";

std::string sending_failed(const Url& url) {
    return "error sending request for url (" + url.text() + ")";
}
std::string redirect_failed(const Url& url) {
    return "error following redirect for url (" + url.text() + ")";
}

bool is_token(std::string_view text) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return is_ascii_letter(c) || is_ascii_digit(c) || extra.find(c) != std::string_view::npos;
    });
}

// A line break in a field value would let it smuggle further fields or a second request.
bool is_field_value(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

void check_request(const HttpRequest& request) {
    if (!is_token(request.method)) throw CoreError::failed("builder error: invalid HTTP method");
    for (const auto& [name, value] : request.headers)
        if (!is_token(name) || !is_field_value(value))
            throw CoreError::failed("builder error: invalid HTTP header field");
}

bool is_transport_field(std::string_view name) {
    return name == "host" || name == "content-length" || name == "transfer-encoding";
}

bool is_redirect(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// 301, 302 and 303 turn any method but GET and HEAD into a GET without a body.
bool keeps_method(unsigned status, std::string_view method) {
    return status == 307 || status == 308 || method == "GET" || method == "HEAD";
}

std::chrono::steady_clock::duration to_chrono(TimeSpan timeout) {
    // Beyond a century the time-out is as good as none, and larger values would overflow.
    constexpr std::uint64_t century = 100ull * 365 * 24 * 3600;
    if (timeout.seconds >= century) return std::chrono::hours(24 * 365 * 100);
    return std::chrono::seconds(timeout.seconds) + std::chrono::nanoseconds(timeout.nanoseconds);
}

struct Reply {
    unsigned status = 0;
    std::string location;
    std::string body;
};

std::string_view contents(const boost::beast::flat_buffer& buffer) {
    return {static_cast<const char*>(buffer.data().data()), buffer.size()};
}

// Runs `step` over the bytes that have arrived, reading more until it reports its part complete.
// The end of the connection goes to `at_end`, which throws unless that completes the part.
template <class Stream, class Step, class AtEnd>
asio::awaitable<void> read_until(Stream& stream, boost::beast::flat_buffer& buffer, Step step, AtEnd at_end) {
    for (;;) {
        std::string_view input = contents(buffer);
        const bool done = step(input);
        buffer.consume(buffer.size() - input.size());
        if (done) co_return;
        const std::size_t room = buffer.max_size() - buffer.size();
        if (room == 0) throw system_error(boost::beast::http::error::buffer_overflow);
        error_code ec;
        const std::size_t received = co_await stream.async_read_some(buffer.prepare(std::min(room, read_size)),
                                                                     asio::redirect_error(use_awaitable, ec));
        if (ec == asio::error::eof) {
            at_end();
            co_return;
        }
        if (ec) throw system_error(ec);
        buffer.commit(received);
    }
}

// Room for a whole head plus one read.
boost::beast::flat_buffer reply_buffer() {
    return boost::beast::flat_buffer(kMaxReplyHead + read_size);
}

// One connection: a socket, and TLS over it for https.
struct Connection {
    explicit Connection(asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    std::optional<ssl::stream<tcp::socket&>> tls;
};

// One call of send(): the hops of a request and its redirects, on fresh connections.
class Exchange {
  public:
    Exchange(asio::io_context& io, const ProxyEnvironment& proxies, std::function<ssl::context&()> tls_context, Url url)
        : io_(io), proxies_(proxies), tls_context_(std::move(tls_context)), resolver_(io), url_(std::move(url)) {}

    const Url& current_url() const { return url_; }

    // Called by the deadline: every pending step ends with an error, and no new one starts.
    void abort() {
        timed_out_ = true;
        resolver_.cancel();
        if (connection_) {
            boost::system::error_code ignored;
            connection_->socket.close(ignored);
        }
    }

    asio::awaitable<HttpResponse> run(const HttpRequest& request) {
        for (int redirects = 0;; ++redirects) {
            Reply reply = co_await send_once(request);
            if (!is_redirect(reply.status) || reply.location.empty())
                co_return HttpResponse{reply.status, std::move(reply.body)};
            if (redirects == max_redirects) throw CoreError::failed(redirect_failed(url_));
            Url next = follow(reply, request.method);
            log_record(LogLevel::Info, log_target, "Following redirect",
                       {{"status", std::to_string(reply.status)}, {"url", next.text()}});
            url_ = std::move(next);
        }
    }

  private:
    // A redirect is followed only where it leaves the call as it is: on the same origin, so that
    // neither the body (which may hold a password) nor the signature goes elsewhere and https is
    // never left, and with the same method and body.
    Url follow(const Reply& reply, std::string_view method) const {
        std::optional<Url> next;
        try {
            next = resolve_url(url_, reply.location);
        } catch (const CoreError&) {}
        if (!next || !same_origin(url_, *next) || !keeps_method(reply.status, method))
            throw CoreError::failed(redirect_failed(url_));
        return *next;
    }

    void check_deadline() const {
        if (timed_out_) throw system_error(asio::error::timed_out);
    }

    asio::awaitable<Reply> send_once(const HttpRequest& request) {
        std::optional<Proxy> proxy = select_proxy(proxies_, url_);
        if (proxy)
            log_record(LogLevel::Debug, log_target, "Connecting through proxy", {{"proxy", proxy->address.text()}});
        else
            log_record(LogLevel::Debug, log_target, "Connecting directly");
        connection_.emplace(io_);
        co_await connect(proxy ? proxy->address : url_);
        if (!url_.is_https()) {
            if (proxy)
                co_return co_await exchange(connection_->socket, request, url_.absolute_target(), proxy->authorization);
            co_return co_await exchange(connection_->socket, request, url_.target, {});
        }
        if (proxy) co_await open_tunnel(*proxy);
        auto& tls = connection_->tls.emplace(connection_->socket, tls_context_());
        std::string host = url_.bare_host();
        boost::system::error_code not_an_address;
        asio::ip::make_address(host, not_an_address);
        // Server name indication carries host names only, never addresses.
        if (not_an_address && SSL_set_tlsext_host_name(tls.native_handle(), host.c_str()) != 1)
            throw system_error(asio::error::invalid_argument);
        tls.set_verify_mode(ssl::verify_peer);
        tls.set_verify_callback(ssl::host_name_verification(host));
        co_await tls.async_handshake(ssl::stream_base::client, use_awaitable);
        log_record(
            LogLevel::Debug, log_target, "TLS established",
            {{"version", SSL_get_version(tls.native_handle())}, {"cipher", SSL_get_cipher_name(tls.native_handle())}});
        co_return co_await exchange(tls, request, url_.target, {});
    }

    asio::awaitable<void> connect(const Url& peer) {
        check_deadline();
        std::string host = peer.bare_host();
        boost::system::error_code not_an_address;
        auto address = asio::ip::make_address(host, not_an_address);
        if (!not_an_address) {
            co_await connection_->socket.async_connect(tcp::endpoint(address, peer.port), use_awaitable);
            co_return;
        }
        auto endpoints = co_await resolver_.async_resolve(host, std::to_string(peer.port), use_awaitable);
        check_deadline();
        co_await asio::async_connect(connection_->socket, endpoints, use_awaitable);
    }

    // CONNECT through an HTTP proxy; TLS to the origin then runs inside the tunnel.
    asio::awaitable<void> open_tunnel(const Proxy& proxy) {
        std::string head = "CONNECT " + url_.host_and_port() + " HTTP/1.1\r\nhost: " + url_.host_and_port() + "\r\n";
        if (!proxy.authorization.empty()) head += "proxy-authorization: " + proxy.authorization + "\r\n";
        head += "\r\n";
        co_await asio::async_write(connection_->socket, asio::buffer(head), use_awaitable);
        wipe_string(head);
        auto buffer = reply_buffer();
        ConnectReplyReader reader;
        co_await read_until(
            connection_->socket, buffer, [&](std::string_view& input) { return reader.read_head(input); },
            [&] { reader.end_of_input(); });
        if (!reader.opens_tunnel(buffer.size())) throw system_error(asio::error::connection_refused);
    }

    template <class Stream>
    asio::awaitable<Reply> exchange(Stream& stream, const HttpRequest& request, const std::string& target,
                                    const std::string& proxy_authorization) {
        http::request<http::span_body<const char>> message;
        message.method_string(request.method);
        message.target(target);
        message.version(11);
        // Field names go out exactly as inserted: lower case, in the request's order.
        message.insert("host", url_.authority());
        for (const auto& [name, value] : request.headers)
            if (!is_transport_field(name)) message.insert(name, value);
        if (!proxy_authorization.empty()) message.insert("proxy-authorization", proxy_authorization);
        if (!request.body.empty() || (request.method != "GET" && request.method != "HEAD"))
            message.insert("content-length", std::to_string(request.body.size()));
        message.body() = {request.body.data(), request.body.size()};
        if (log_enabled(LogLevel::Debug)) {
            std::string names;
            for (const auto& field : message) {
                if (!names.empty()) names += ',';
                names.append(field.name_string().data(), field.name_string().size());
            }
            log_record(LogLevel::Debug, log_target, "Request header names", {{"names", names}});
        }
        co_await http::async_write(stream, message, use_awaitable);

        auto buffer = reply_buffer();
        HttpReplyReader reader;
        co_await read_until(
            stream, buffer, [&](std::string_view& input) { return reader.read_head(input); },
            [&] { reader.end_of_input(); });
        Reply reply;
        reply.status = reader.status();
        if (is_redirect(reply.status)) reply.location = reader.location();
        if (reply.status != 200) co_return reply;
        try {
            co_await read_until(
                stream, buffer, [&](std::string_view& input) { return reader.read_body(input); },
                [&] { reader.end_of_input(); });
        } catch (const system_error&) {
            // The request went out and a reply came: only the body failed (too large, cut
            // short, badly framed). The time-out stays a sending failure, whatever it cut.
            if (timed_out_) throw;
            throw CoreError::failed(kDecodeFailure);
        }
        reply.body = reader.take_body();
        co_return reply;
    }

    asio::io_context& io_;
    const ProxyEnvironment& proxies_;
    std::function<ssl::context&()> tls_context_;
    tcp::resolver resolver_;
    Url url_;
    std::optional<Connection> connection_;
    bool timed_out_ = false;
};

class BeastTransport final : public HttpTransport {
  public:
    BeastTransport(asio::io_context& io, TimeSpan timeout, ProxyEnvironment proxies)
        : io_(io), timeout_(timeout), proxies_(std::move(proxies)) {}

    HttpResponse send(const HttpRequest& request) override {
        Url url = parse_url(request.url);
        check_request(request);
        log_record(LogLevel::Info, log_target, "Sending request",
                   {{"method", request.method}, {"rpc_method", request.rpc_method}, {"url", url.text()}});
        const auto started = std::chrono::steady_clock::now();
        Exchange exchange(
            io_, proxies_, [this]() -> ssl::context& { return tls_context(); }, std::move(url));

        asio::steady_timer deadline(io_);
        deadline.expires_after(to_chrono(timeout_));
        deadline.async_wait([&](boost::system::error_code ec) {
            if (!ec) exchange.abort();
        });
        std::exception_ptr failure;
        HttpResponse response;
        io_.restart();
        asio::co_spawn(io_, exchange.run(request), [&](std::exception_ptr error, HttpResponse result) {
            deadline.cancel();
            failure = error;
            response = std::move(result);
        });
        io_.run();

        if (!failure) {
            const auto elapsed = std::chrono::steady_clock::now() - started;
            log_record(LogLevel::Info, log_target, "Received response",
                       {{"status", std::to_string(response.status)},
                        {"bytes", std::to_string(response.body.size())},
                        {"elapsed_ms",
                         std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count())}});
            return response;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const CoreError&) {
            throw;
        } catch (...) {
            // The cause (refused, reset, certificate, time-out) is deliberately not part of the text.
            throw CoreError::failed(sending_failed(exchange.current_url()));
        }
    }

  private:
    // Made on the first https request only: plain http runs pay nothing for TLS set-up.
    ssl::context& tls_context() {
        if (!tls_context_) {
            tls_context_.emplace(ssl::context::tls_client);
            trust_certificate_authorities(tls_context_->native_handle());
        }
        return *tls_context_;
    }

    asio::io_context& io_;
    TimeSpan timeout_;
    ProxyEnvironment proxies_;
    std::optional<ssl::context> tls_context_;
};

}  // namespace

std::unique_ptr<HttpTransport> make_http_transport(asio::io_context& io, TimeSpan timeout) {
    return make_http_transport(io, timeout, read_proxy_environment());
}

std::unique_ptr<HttpTransport> make_http_transport(asio::io_context& io, TimeSpan timeout, ProxyEnvironment proxies) {
    return std::make_unique<BeastTransport>(io, timeout, std::move(proxies));
}

}  // namespace admin_cli
