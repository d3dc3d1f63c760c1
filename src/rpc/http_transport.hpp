#pragma once
// The one small interface through which the RPC client reaches the network: a request in, a
// status and body out. Failures are thrown as CoreError with the transport texts.

#include "config/duration.hpp"
#include "core/http_request.hpp"

#include <memory>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse send(const HttpRequest& request) = 0;
};

// The real transport over TCP/TLS, driven by the run's io_context. `timeout` bounds each
// whole exchange.
std::unique_ptr<HttpTransport> make_http_transport(boost::asio::io_context& io, Duration timeout);

}  // namespace admin_cli
