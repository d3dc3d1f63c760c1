#pragma once
// The admin RPC client: one JSON-RPC 2.0 call per HTTP POST, signed when the method is an
// admin method.

#include "core/http_request.hpp"
#include "http/http_transport.hpp"
#include "rpc/json_events.hpp"
#include "rpc/rpc_envelope.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace admin_cli {

// Adds the signature headers to a fully built request.
using SignRequest = std::move_only_function<void(HttpRequest&)>;

// The gateway turned the request away because it is overloaded (429, or 503 with Retry-After):
// it did not act on it, so it may be sent again once the wait it asks for has passed.
class GatewayOverloaded : public CoreError {
  public:
    GatewayOverloaded(CoreError error, std::string method, std::string retry_after)
        : CoreError(std::move(error)), method_(std::move(method)), retry_after_(std::move(retry_after)) {}
    const std::string& method() const { return method_; }
    // The Retry-After field as sent; empty when the reply had none.
    const std::string& retry_after() const { return retry_after_; }

  private:
    std::string method_;
    std::string retry_after_;
};

class RpcClient {
  public:
    // `base_url` is used verbatim: the request URL is its text followed by the path.
    // An empty `sign` means no signer is configured.
    RpcClient(std::string base_url, std::unique_ptr<HttpTransport> transport, SignRequest sign);

    // Sends `method` with `params` and returns the reply's result. Every failure is thrown as
    // CoreError: RequestOutcomeUnknown when the request went out and no reply that tells its
    // fate came (a 200 whose body cannot be read or decoded, another 2xx status, or from the
    // second call on, a reply whose id is not the request's). Strings in `params` and the
    // request body are wiped afterwards, since they may carry a password.
    nlohmann::json call(std::string_view method, nlohmann::json params);
    // The same, streaming the result's events into `result` while the reply is read; the body
    // is released when this returns. What `result` made of them is the caller's to check.
    void call(std::string_view method, nlohmann::json params, JsonEvents& result);

    // Ends the call in progress at once (from a handler on the transport's io_context); it
    // fails as of unknown outcome when its request was already written.
    void abort() { transport_->abort(); }

    // The kept connection is closed; the next call opens a new one.
    void drop_connection() { transport_->drop_connection(); }

    // A client of the same gateway over `transport`, signing with this client's signing step,
    // which may then run on several threads at once. This client must outlive it. Its calls are
    // logged at debug with `connection`, the name of the connection that carried them.
    RpcClient sharing_signer(std::unique_ptr<HttpTransport> transport, std::string connection);

  private:
    void check_reply_id(ReplyId reply_id, std::uint64_t request_id);

    std::string base_url_;
    std::unique_ptr<HttpTransport> transport_;
    SignRequest sign_;
    std::uint64_t next_id_ = 1;
    std::uint64_t calls_sent_ = 0;
    std::string connection_;  // empty: the run's one connection, not named in the log
};

// The id after `id`; 0 is skipped when the counter wraps.
std::uint64_t following_request_id(std::uint64_t id);

// "/.holvane/rpc.admin" for methods under "admin.", "/.holvane/rpc" for all others.
std::string_view rpc_path(std::string_view method);

// The URL a call of `method` is posted to: the base URL followed by its path.
std::string endpoint_url(std::string_view base_url, std::string_view method);

}  // namespace admin_cli
