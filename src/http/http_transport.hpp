#pragma once
// The one small interface through which the RPC client reaches the network: a request in, a
// status and body out. Failures are thrown as CoreError with the transport texts.

#include "core/duration.hpp"
#include "core/error.hpp"
#include "core/http_request.hpp"
#include "http/proxy.hpp"
#include "http/transport_trace.hpp"
#include "tls/tls_trust.hpp"

#include <memory>
#include <optional>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

// The failure text for a reply body that cannot be read or decoded, whether the transport
// (too large, cut short) or the caller (not the expected JSON) finds it so.
inline constexpr char kDecodeFailure[] = "error decoding response body";

// A failure after the request, or part of it, was written and before a reply that tells its
// fate was read whole (a body cut short, a time-out, a reset, a reply that belongs to another
// request): the gateway may or may not have acted on it, so the caller must not send it again.
class RequestOutcomeUnknown : public CoreError {
  public:
    explicit RequestOutcomeUnknown(CoreError error) : CoreError(std::move(error)) {}
};

class HttpTransport {
  public:
    virtual ~HttpTransport() = default;
    // Sends the request over HTTP/1.1 and follows up to 10 redirects, but only those that leave
    // the request as it is: to the same origin, with the same method and body (307 and 308, or
    // any redirect of a GET). Any other redirect fails with "error following redirect". The
    // body is read only for a 200 reply, at most kMaxReplyBody bytes; one that is too large or
    // breaks off fails with "error decoding response body", as RequestOutcomeUnknown. Any other status comes back with an
    // empty body, since no caller reads one. The request's "host", "content-length" and
    // "transfer-encoding" fields, if any, are replaced by the transport's own.
    virtual HttpResponse send(const HttpRequest& request) = 0;

    // The kept connection is not used again: the next request opens a new one.
    virtual void drop_connection() {}

    // Called from a handler on the transport's io_context while send() runs: the exchange ends
    // at once, as a time-out would end it. Does nothing between exchanges.
    virtual void abort() {}
};

// The real transport over TCP/TLS, driven by the run's io_context, which it restarts and runs
// until each exchange ends. `timeout` bounds each whole exchange, redirects included. `proxies`
// are the process environment's, read by the caller (read_proxy_environment). `trust` replaces
// trust_source() for https when given.
std::unique_ptr<HttpTransport> make_http_transport(boost::asio::io_context& io, Duration timeout,
                                                   ProxyEnvironment proxies,
                                                   std::optional<TrustSource> trust = std::nullopt);

// The same transport, noting each step of every exchange in `trace`, which must outlive it.
std::unique_ptr<HttpTransport> make_traced_http_transport(boost::asio::io_context& io, Duration timeout,
                                                          ProxyEnvironment proxies, TransportTrace& trace,
                                                          std::optional<TrustSource> trust = std::nullopt);

// The steps of an exchange with `url` up to a ready connection (proxy, CONNECT, TLS), noted in
// `trace`; then the connection is closed and nothing is sent. Fails like send().
void open_connection_only(boost::asio::io_context& io, Duration timeout, ProxyEnvironment proxies,
                          const std::string& url, TransportTrace& trace,
                          std::optional<TrustSource> trust = std::nullopt);

}  // namespace admin_cli
