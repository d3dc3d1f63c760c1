// The HTTP(S) transport on Boost.Beast over Boost.Asio and OpenSSL: the steps of an exchange
// (resolve, connect, tunnel, handshake, send, receive) under one deadline, and redirects.

#include "http/http_transport.hpp"

#include "core/ascii.hpp"
#include "core/error.hpp"
#include "core/log.hpp"
#include "core/secret.hpp"
#include "http/http_reply.hpp"
#include "http/name_lookup.hpp"
#include "http/peer_words.hpp"
#include "http/redirect_rule.hpp"
#include "http/transport_failure.hpp"
#include "tls/peer_certificate.hpp"
#include "tls/tls_trust.hpp"
#include "url/url.hpp"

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

#include <poll.h>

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

std::chrono::steady_clock::duration to_chrono(Duration timeout) {
    // Beyond a century the time-out is as good as none, and larger values would overflow.
    constexpr std::uint64_t century = 100ull * 365 * 24 * 3600;
    if (timeout.seconds >= century) return std::chrono::hours(24 * 365 * 100);
    return std::chrono::seconds(timeout.seconds) + std::chrono::nanoseconds(timeout.nanoseconds);
}

struct Reply {
    unsigned status = 0;
    std::string location;
    std::string body;
    std::string retry_after;
    bool keep_alive = false;  // the connection may carry the next request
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

// The proxy answered CONNECT without opening the tunnel (its status is in the trace): a failure
// of its own, not the system's.
struct TunnelRefused : std::exception {
    const char* what() const noexcept override { return "the proxy did not open the tunnel"; }
};

// What ended an exchange: the system's error when it carries one, and its words.
struct Cause {
    std::error_code error;
    std::string text;
};

Cause cause_of(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const system_error& error) {
        return {error.code(), error.code().message()};
    } catch (const std::exception& error) {
        return {{}, error.what()};
    }
}

// One connection: a socket, and TLS over it for https. It is kept across calls to the same
// origin while the gateway keeps it open.
struct Connection {
    Connection(asio::io_context& io, std::string origin) : socket(io), origin(std::move(origin)) {}
    tcp::socket socket;
    std::optional<ssl::stream<tcp::socket&>> tls;
    std::string origin;                                // what it reaches, by scheme, host and port
    std::string peer;                                  // the address connected to, as the trace names it
    std::chrono::steady_clock::time_point idle_since;  // when its last reply was read
};

std::string origin_of(const Url& url) {
    return std::string{url.is_https() ? "https://" : "http://"} + url.host_and_port();
}

// A kept connection may carry the next request only while nothing waits on it: an end, an error
// or stray bytes from the gateway all mean it will not take another request. Checked before
// anything is written, so that a connection the gateway closed is replaced without sending twice.
bool still_open(Connection& connection) {
    // Closed by a deadline or an abort: poll would ignore descriptor -1 and call it quiet.
    if (!connection.socket.is_open()) return false;
    if (connection.tls && SSL_pending(connection.tls->native_handle()) > 0) return false;
    pollfd ready{connection.socket.native_handle(), POLLIN, 0};
    return ::poll(&ready, 1, 0) == 0;
}

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// The size of a body of which at most kPeerExcerptLimit + 1 bytes were read.
std::string excerpt_size_text(const std::string& excerpt) {
    return excerpt.size() <= kPeerExcerptLimit ? std::to_string(excerpt.size())
                                               : "more than " + std::to_string(kPeerExcerptLimit);
}

std::string endpoint_text(const tcp::endpoint& endpoint) {
    const auto address = endpoint.address();
    const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    return host + ":" + std::to_string(endpoint.port());
}

// One call of send(): the hops of a request and its redirects, on fresh connections. Each step
// is noted in `trace` as it starts, so that a failure can be told by its step and peer.
class Exchange {
  public:
    Exchange(asio::io_context& io, const ProxyEnvironment& proxies, std::function<ssl::context&()> tls_context,
             std::optional<Connection>& connection, Url url, TransportTrace& trace, bool detailed,
             std::function<void()> step_started)
        : io_(io),
          proxies_(proxies),
          tls_context_(std::move(tls_context)),
          connection_(connection),
          url_(std::move(url)),
          trace_(trace),
          detailed_(detailed),
          step_started_(std::move(step_started)) {}

    const Url& current_url() const { return url_; }

    // True after a failure that came once the request, or part of it, was written and before
    // the whole reply was read.
    bool outcome_unknown() const { return request_in_flight_; }

    // Called by the deadline: every pending step ends with an error, and no new one starts.
    void abort() {
        timed_out_ = true;
        stop_steps();
    }

    // The same on the caller's demand: the exchange ends now, whatever step it is at.
    void interrupt() {
        interrupted_ = true;
        stop_steps();
    }

    // Notes in the trace why the exchange ended at its current step: the cause as values, then
    // the words for it.
    void record(std::exception_ptr error, Duration timeout) {
        if (timed_out_) {
            record_failure(trace_, step_, subject_, timeout_reason(timeout), true);
            return;
        }
        if (interrupted_) {
            record_failure(trace_, step_, subject_, "interrupted", false);
            return;
        }
        Cause cause = cause_of(error);
        trace_.error = cause.error;
        trace_.verify_result = verify_result();
        std::string reason =
            trace_.verify_failed() ? verify_failure_reason(trace_.verify_result) : std::move(cause.text);
        record_failure(trace_, step_, subject_, std::move(reason), false);
    }

    // The steps of send() up to a ready connection, then nothing is sent.
    asio::awaitable<void> open_only() {
        connection_.reset();
        co_await open();
    }

    asio::awaitable<HttpResponse> run(const HttpRequest& request) {
        for (int redirects = 0;; ++redirects) {
            const auto hop_started = Clock::now();
            Reply reply = co_await send_once(request);
            if (!is_redirect(reply.status) || reply.location.empty())
                co_return HttpResponse{reply.status, std::move(reply.body), std::move(reply.retry_after)};
            if (redirects == max_redirects)
                refuse_redirect("redirected more than " + std::to_string(max_redirects) +
                                " times; a call follows at most " + std::to_string(max_redirects) + " redirects");
            Url next = follow(reply, request.method);
            log_record(LogLevel::Info, log_target, "Following redirect",
                       {{"status", std::to_string(reply.status)}, {"url", next.text()}});
            trace_.redirects.push_back({reply.status, next.text(), since(hop_started)});
            url_ = std::move(next);
        }
    }

  private:
    void stop_steps() {
        if (lookup_) lookup_->cancel();
        if (connection_) {
            boost::system::error_code ignored;
            connection_->socket.close(ignored);
        }
    }

    Url follow(const Reply& reply, std::string_view method) const {
        auto verdict = judge_redirect(url_, reply.status, method, reply.location);
        if (auto* refusal = std::get_if<RedirectRefusal>(&verdict)) refuse_redirect(std::move(refusal->cause));
        return std::get<Url>(std::move(verdict));
    }

    [[noreturn]] void refuse_redirect(std::string cause) const {
        throw CoreError::failed(redirect_failed(url_)).with_cause(log_target, std::move(cause));
    }

    // OpenSSL's verdict on the peer's certificate, when the handshake is where the exchange ended.
    long verify_result() {
        if (step_ != TransportStep::Handshake || !connection_ || !connection_->tls) return kCertificateAccepted;
        return certificate_verify_result(connection_->tls->native_handle());
    }

    void check_deadline() const {
        if (timed_out_) throw system_error(asio::error::timed_out);
        if (interrupted_) throw system_error(asio::error::operation_aborted);
    }

    void begin(TransportStep step, std::string subject) {
        check_deadline();
        step_ = step;
        subject_ = std::move(subject);
        if (step_started_) step_started_();
    }

    asio::awaitable<Reply> send_once(const HttpRequest& request) {
        co_await open();
        Reply reply;
        if (!url_.is_https()) {
            if (proxy_)
                reply = co_await exchange(connection_->socket, request, url_.absolute_target(), proxy_->authorization);
            else
                reply = co_await exchange(connection_->socket, request, url_.target, {});
        } else {
            reply = co_await exchange(*connection_->tls, request, url_.target, {});
        }
        if (!reply.keep_alive) connection_.reset();
        if (connection_) connection_->idle_since = Clock::now();
        co_return reply;
    }

    // A connection to the URL's origin, through the proxy the environment names for it, with
    // TLS for https: the kept one while the gateway keeps it open, or a new one.
    asio::awaitable<void> open() {
        proxy_ = select_proxy(proxies_, url_);
        const std::string origin = origin_of(url_);
        if (connection_ && connection_->origin == origin && still_open(*connection_)) {
            log_record(LogLevel::Debug, log_target, "Reusing the connection", {{"peer", connection_->peer}});
            co_return;
        }
        connection_.reset();
        trace_.proxy_status = 0;
        if (proxy_) {
            log_record(LogLevel::Debug, log_target, "Connecting through proxy", {{"proxy", proxy_->address.text()}});
            trace_.proxy = proxy_->address.text();
        } else {
            log_record(LogLevel::Debug, log_target, "Connecting directly");
            trace_.proxy.reset();
        }
        trace_.no_proxy_match = proxy_ ? std::string{} : no_proxy_entry_applied(proxies_, url_);
        connection_.emplace(io_, origin);
        co_await connect(proxy_ ? proxy_->address : url_);
        if (!url_.is_https()) co_return;
        if (proxy_) co_await open_tunnel(*proxy_);
        begin(TransportStep::Handshake, url_.host_and_port());
        auto& tls = connection_->tls.emplace(connection_->socket, tls_context_());
        std::string host = url_.bare_host();
        boost::system::error_code not_an_address;
        asio::ip::make_address(host, not_an_address);
        // Server name indication carries host names only, never addresses.
        if (not_an_address && SSL_set_tlsext_host_name(tls.native_handle(), host.c_str()) != 1)
            throw system_error(asio::error::invalid_argument);
        tls.set_verify_mode(ssl::verify_peer);
        // OpenSSL's own check of the name (or address), so that a mismatch is reported in its words.
        if (SSL_set1_host(tls.native_handle(), host.c_str()) != 1) throw system_error(asio::error::invalid_argument);
        if (detailed_) {
            tls.set_verify_callback([this](bool preverified, ssl::verify_context& context) {
                X509_STORE_CTX* store = context.native_handle();
                if (X509_STORE_CTX_get_error_depth(store) == 0)
                    trace_.certificate = describe_certificate(X509_STORE_CTX_get_current_cert(store));
                return preverified;
            });
        }
        const auto started = Clock::now();
        co_await tls.async_handshake(ssl::stream_base::client, use_awaitable);
        trace_.handshake_time = since(started);
        // The connection may outlive this exchange, which the callback above points into.
        if (detailed_) tls.set_verify_callback([](bool preverified, ssl::verify_context&) { return preverified; });
        trace_.tls = TlsSession{SSL_get_version(tls.native_handle()), SSL_get_cipher_name(tls.native_handle())};
        log_record(LogLevel::Debug, log_target, "TLS established",
                   {{"version", trace_.tls->version}, {"cipher", trace_.tls->cipher}});
    }

    asio::awaitable<void> connect(const Url& peer) {
        std::string host = peer.bare_host();
        trace_.peer_host = host;
        boost::system::error_code not_an_address;
        auto address = asio::ip::make_address(host, not_an_address);
        trace_.host_is_address = !not_an_address;
        std::vector<tcp::endpoint> endpoints;
        if (!not_an_address) {
            endpoints.emplace_back(address, peer.port);
        } else {
            begin(TransportStep::Resolve, host);
            const auto started = Clock::now();
            // The lookup is left behind, not waited for, when the deadline comes first.
            lookup_.emplace(io_.get_executor(), host, peer.port);
            endpoints = co_await lookup_->addresses();
            lookup_.reset();
            trace_.resolve_time = since(started);
        }
        trace_.addresses.clear();
        for (const auto& endpoint : endpoints) trace_.addresses.push_back(endpoint.address().to_string());
        begin(TransportStep::Connect, endpoint_text(endpoints.front()));
        trace_.connected_to = subject_;
        const auto started = Clock::now();
        // Each address in turn, as the resolver gave them; the trace names the one being tried.
        co_await asio::async_connect(
            connection_->socket, endpoints,
            [this](const error_code&, const tcp::endpoint& next) {
                trace_.connected_to = subject_ = endpoint_text(next);
                return true;
            },
            use_awaitable);
        trace_.connect_time = since(started);
        connection_->peer = subject_;
        error_code ignored;
        trace_.local_address = connection_->socket.local_endpoint(ignored).address().to_string();
        // Each request goes out as soon as it is written, not after the previous reply's
        // acknowledgement.
        connection_->socket.set_option(tcp::no_delay(true), ignored);
    }

    // CONNECT through an HTTP proxy; TLS to the origin then runs inside the tunnel.
    asio::awaitable<void> open_tunnel(const Proxy& proxy) {
        begin(TransportStep::Tunnel, proxy.address.text());
        const auto started = Clock::now();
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
        trace_.proxy_status = reader.status();
        trace_.tunnel_time = since(started);
        if (!reader.opens_tunnel(buffer.size())) throw TunnelRefused{};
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
        const std::string peer = connection_->peer;
        begin(TransportStep::Send, peer);
        const auto started = Clock::now();
        // From the first byte written until the reply's head, a failure leaves unknown whether
        // the gateway acted on the request.
        error_code write_error;
        request_in_flight_ = true;
        const std::size_t written =
            co_await http::async_write(stream, message, asio::redirect_error(use_awaitable, write_error));
        if (write_error) {
            request_in_flight_ = written > 0;
            throw system_error(write_error);
        }

        begin(TransportStep::Receive, peer);
        auto buffer = reply_buffer();
        HttpReplyReader reader;
        co_await read_head(stream, buffer, reader);
        Reply reply;
        reply.status = reader.status();
        trace_.status = reply.status;
        trace_.date = reader.date();
        trace_.received_at = std::chrono::system_clock::now();
        trace_.reply_time = since(started);
        if (is_redirect(reply.status)) trace_.location = reader.location();
        if (is_redirect(reply.status)) reply.location = reader.location();
        if (reply.status != 200) {
            // The status is the gateway's word; what it means for the request is the caller's.
            request_in_flight_ = false;
            reply.retry_after = reader.retry_after();
            // The debug log shows what the doctor shows of such a body.
            const bool final_reply = !is_redirect(reply.status) || reply.location.empty();
            if (final_reply && (detailed_ || log_enabled(LogLevel::Debug))) {
                co_await read_excerpt(stream, buffer, reader);
                log_excerpt();
            }
            co_return reply;  // its body unread, the connection is not used again
        }
        try {
            co_await read_until(
                stream, buffer, [&](std::string_view& input) { return reader.read_body(input); },
                [&] { reader.end_of_input(); });
        } catch (const system_error&) {
            // A 200 came, so the gateway may well have acted, but its result is lost with the
            // body (too large, cut short, badly framed). The time-out and an interruption stay
            // sending failures, whatever they cut.
            if (timed_out_ || interrupted_) throw;
            throw RequestOutcomeUnknown(CoreError::failed(kDecodeFailure));
        }
        request_in_flight_ = false;
        // Bytes beyond the reply were never asked for: such a connection is not trusted again.
        reply.keep_alive = reader.keep_alive() && buffer.size() == 0;
        reply.body = reader.take_body();
        co_return reply;
    }

    // The reply's head. When it is not HTTP at all, its first bytes go to the trace as the
    // peer's own words.
    template <class Stream>
    asio::awaitable<void> read_head(Stream& stream, boost::beast::flat_buffer& buffer, HttpReplyReader& reader) {
        std::string first_bytes;
        std::size_t noted = 0;  // of the bytes in front of the input, those already in first_bytes
        try {
            co_await read_until(
                stream, buffer,
                [&](std::string_view& input) {
                    if (first_bytes.size() <= kPeerExcerptLimit && input.size() > noted)
                        first_bytes.append(input.substr(noted, kPeerExcerptLimit + 1 - first_bytes.size()));
                    const bool done = reader.read_head(input);
                    noted = input.size();
                    return done;
                },
                [&] { reader.end_of_input(); });
        } catch (const system_error&) {
            if (!timed_out_) trace_.peer_excerpt = std::move(first_bytes);
            throw;
        }
    }

    // The start of a body that is not read otherwise, at most kPeerExcerptLimit + 1 bytes, for
    // the trace. It ends early and quietly wherever the body does or breaks; the status stands.
    template <class Stream>
    asio::awaitable<void> read_excerpt(Stream& stream, boost::beast::flat_buffer& buffer, HttpReplyReader& reader) {
        reader.keep_only_body_start(kPeerExcerptLimit + 1);
        try {
            co_await read_until(
                stream, buffer,
                [&](std::string_view& input) {
                    return reader.read_body(input) || reader.body_size() > kPeerExcerptLimit;
                },
                [&] { reader.end_of_input(); });
        } catch (const std::exception&) {}
        trace_.peer_excerpt = reader.take_body();
    }

    // The body's size when it was read whole, or "more than 200" when only its start was.
    void log_excerpt() const {
        log_record(LogLevel::Debug, log_target, "Reply body start",
                   {{"bytes", excerpt_size_text(trace_.peer_excerpt)}, {"excerpt", peer_words(trace_.peer_excerpt)}});
    }

    asio::io_context& io_;
    const ProxyEnvironment& proxies_;
    std::function<ssl::context&()> tls_context_;
    std::optional<Connection>& connection_;
    std::optional<NameLookup> lookup_;
    Url url_;
    TransportTrace& trace_;
    bool detailed_;
    std::function<void()> step_started_;
    std::optional<Proxy> proxy_;
    bool request_in_flight_ = false;
    TransportStep step_ = TransportStep::Connect;
    std::string subject_;
    bool timed_out_ = false;
    bool interrupted_ = false;
};

class BeastTransport final : public HttpTransport {
  public:
    BeastTransport(asio::io_context& io, Duration timeout, ProxyEnvironment proxies, TransportTrace* trace,
                   std::optional<TrustSource> trust)
        : io_(io), timeout_(timeout), proxies_(std::move(proxies)), trace_(trace), trust_(std::move(trust)) {}

    HttpResponse send(const HttpRequest& request) override {
        Url url = parse_url(request.url);
        check_request(request);
        if (log_enabled(LogLevel::Info)) {
            std::vector<LogField> fields{{"method", request.method}};
            for (const auto& [name, value] : request.log_fields) fields.push_back({name, value});
            const std::string url_text = url.text();
            fields.push_back({"url", url_text});
            write_log_record(LogLevel::Info, log_target, "Sending request", fields);
        }
        const auto started = Clock::now();
        HttpResponse response;
        drive(std::move(url),
              [&](Exchange& exchange) -> asio::awaitable<void> { response = co_await exchange.run(request); });
        // A body that is not returned counts what was read of it (its start, at debug).
        const TransportTrace& seen = trace_ != nullptr ? *trace_ : own_trace_;
        log_record(LogLevel::Info, log_target, "Received response",
                   {{"status", std::to_string(response.status)},
                    {"bytes", response.status == 200 ? std::to_string(response.body.size())
                                                     : excerpt_size_text(seen.peer_excerpt)},
                    {"elapsed_ms", std::to_string(since(started).count())}});
        return response;
    }

    void drop_connection() override { connection_.reset(); }

    void abort() override {
        if (current_ != nullptr) current_->interrupt();
    }

    void open_only(const std::string& url_text) {
        drive(parse_url(url_text), [](Exchange& exchange) { return exchange.open_only(); });
    }

  private:
    // Runs `work` on a fresh exchange under the time-out, which bounds the whole exchange, or
    // each step when the trace asks so. Failures come out as the transport's texts, with the
    // cause beside them for the log.
    template <class Work>
    void drive(Url url, Work work) {
        own_trace_ = TransportTrace{};
        TransportTrace& trace = trace_ != nullptr ? *trace_ : own_trace_;
        // Idle longer than the time-out (the process was stopped, say), a kept connection may
        // have been given up at the gateway's end without this end seeing it yet.
        if (connection_ && Clock::now() - connection_->idle_since >= to_chrono(timeout_)) connection_.reset();
        asio::steady_timer deadline(io_);
        std::optional<Exchange> exchange;
        bool ended = false;
        const auto arm = [&] {
            auto expiry = Clock::now() + to_chrono(timeout_);
            if (trace.walk_deadline) expiry = std::min(expiry, *trace.walk_deadline);
            deadline.expires_at(expiry);
            deadline.async_wait([&](boost::system::error_code ec) {
                // Its handler may already be queued when the exchange ends (after a stop of
                // the process, say): the deadline belongs to that exchange and ends with it.
                if (!ec && !ended) exchange->abort();
            });
        };
        std::function<void()> step_started;
        if (trace.timeout_per_step) step_started = arm;
        exchange.emplace(
            io_, proxies_, [this]() -> ssl::context& { return tls_context(); }, connection_, std::move(url), trace,
            trace_ != nullptr, std::move(step_started));
        arm();
        std::exception_ptr failure;
        io_.restart();
        asio::co_spawn(io_, work(*exchange), [&](std::exception_ptr error) {
            ended = true;
            deadline.cancel();
            failure = error;
        });
        // Until this exchange ends, not until the context runs dry: the caller may keep work of
        // its own waiting on it (signals).
        current_ = &*exchange;
        while (!ended && io_.run_one() > 0) {}
        current_ = nullptr;
        io_.poll();
        if (!failure) {
            // An exchange that outlived its deadline (the process was stopped meanwhile) leaves
            // a connection the gateway may have given up on.
            if (Clock::now() >= deadline.expiry()) connection_.reset();
            return;
        }
        // Whatever failed, the connection is in no state to carry another request; it goes once
        // the failure is recorded, which may read its TLS state.
        struct Dropped {
            std::optional<Connection>& connection;
            ~Dropped() { connection.reset(); }
        } dropped{connection_};
        try {
            std::rethrow_exception(failure);
        } catch (const CoreError&) {
            throw;
        } catch (...) {
            // The cause (refused, reset, certificate, time-out) is not part of the text, but
            // goes beside it.
            exchange->record(failure, timeout_);
            CoreError error =
                CoreError::failed(sending_failed(exchange->current_url())).with_cause(log_target, trace.failure);
            if (exchange->outcome_unknown()) throw RequestOutcomeUnknown(std::move(error));
            throw error;
        }
    }

    // Made on the first https request only: plain http runs pay nothing for TLS set-up.
    ssl::context& tls_context() {
        if (!tls_context_) {
            tls_context_.emplace(ssl::context::tls_client);
            if (trust_)
                trust_certificate_authorities(tls_context_->native_handle(), *trust_);
            else
                trust_certificate_authorities(tls_context_->native_handle());
        }
        return *tls_context_;
    }

    asio::io_context& io_;
    Duration timeout_;
    ProxyEnvironment proxies_;
    TransportTrace* trace_;
    std::optional<TrustSource> trust_;
    TransportTrace own_trace_;  // the exchange's steps when the caller does not ask for them
    std::optional<ssl::context> tls_context_;
    // After the context, which its TLS stream uses: destroyed first.
    std::optional<Connection> connection_;
    Exchange* current_ = nullptr;  // while an exchange runs
};

}  // namespace

std::unique_ptr<HttpTransport> make_http_transport(asio::io_context& io, Duration timeout, ProxyEnvironment proxies,
                                                   std::optional<TrustSource> trust) {
    return std::make_unique<BeastTransport>(io, timeout, std::move(proxies), nullptr, std::move(trust));
}

std::unique_ptr<HttpTransport> make_traced_http_transport(asio::io_context& io, Duration timeout,
                                                          ProxyEnvironment proxies, TransportTrace& trace,
                                                          std::optional<TrustSource> trust) {
    return std::make_unique<BeastTransport>(io, timeout, std::move(proxies), &trace, std::move(trust));
}

void open_connection_only(asio::io_context& io, Duration timeout, ProxyEnvironment proxies, const std::string& url,
                          TransportTrace& trace, std::optional<TrustSource> trust) {
    BeastTransport(io, timeout, std::move(proxies), &trace, std::move(trust)).open_only(url);
}

}  // namespace admin_cli
