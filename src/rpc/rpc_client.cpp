#include "rpc/rpc_client.hpp"

#include "core/error.hpp"
#include "core/log.hpp"
#include "core/secret.hpp"
#include "rpc/json_dom_events.hpp"
#include "rpc/rpc_envelope.hpp"
#include "http/status_reason.hpp"
#include "url/url.hpp"

#include <chrono>
#include <vector>

namespace admin_cli {
namespace {

bool is_admin_method(std::string_view method) {
    return method.starts_with("admin.");
}

// Wipes every string held in `value`, without recursion.
void wipe_strings(nlohmann::json& value) {
    std::vector<nlohmann::json*> pending{&value};
    while (!pending.empty()) {
        nlohmann::json* item = pending.back();
        pending.pop_back();
        if (item->is_string()) {
            wipe_string(item->get_ref<std::string&>());
        } else if (item->is_structured()) {
            for (auto& child : *item) pending.push_back(&child);
        }
    }
}

// Clears the secret-bearing buffers of one call however the call ends.
struct CallBuffers {
    nlohmann::json& params;
    HttpRequest& request;
    ~CallBuffers() {
        wipe_strings(params);
        wipe_string(request.body);
    }
};

// Notes each call at debug with its method, its time and whether it ended well, however it ends.
class CallLog {
  public:
    CallLog(std::string_view method, std::string_view connection) : method_(method), connection_(connection) {}
    ~CallLog() {
        if (!log_enabled(LogLevel::Debug)) return;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_);
        const std::string elapsed_ms =
            std::to_string(elapsed.count() / 1000) + "." + three_digits(elapsed.count() % 1000);
        std::vector<LogField> fields{
            {"method", method_}, {"elapsed_ms", elapsed_ms}, {"outcome", done_ ? "ok" : "failed"}};
        if (!connection_.empty()) fields.push_back({"connection", connection_});
        write_log_record(LogLevel::Debug, "holvane::rpc::call", "Call ended", fields);
    }
    void done() { done_ = true; }

  private:
    static std::string three_digits(long long value) {
        std::string text = std::to_string(value);
        return std::string(3 - text.size(), '0') + text;
    }

    std::string_view method_;
    std::string_view connection_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    bool done_ = false;
};

}  // namespace

std::uint64_t following_request_id(std::uint64_t id) {
    return id + 1 == 0 ? 1 : id + 1;
}

std::string_view rpc_path(std::string_view method) {
    return is_admin_method(method) ? "/.holvane/rpc.admin" : "/.holvane/rpc";
}

std::string endpoint_url(std::string_view base_url, std::string_view method) {
    return std::string{base_url} + std::string{rpc_path(method)};
}

RpcClient::RpcClient(std::string base_url, std::unique_ptr<HttpTransport> transport, SignRequest sign)
    : base_url_(std::move(base_url)), transport_(std::move(transport)), sign_(std::move(sign)) {}

nlohmann::json RpcClient::call(std::string_view method, nlohmann::json params) {
    JsonValueBuilder result;
    call(method, std::move(params), result);
    return result.take();
}

void RpcClient::call(std::string_view method, nlohmann::json params, JsonEvents& result) {
    const std::uint64_t id = next_id_;
    next_id_ = following_request_id(id);
    CallLog log(method, connection_);

    HttpRequest request;
    CallBuffers buffers{params, request};
    request.method = "POST";
    request.log_fields.emplace_back("rpc_method", method);
    request.url = endpoint_url(base_url_, method);
    request.body = serialise_request(id, method, params);
    request.add_header("content-type", "application/json");
    request.add_header("accept", "application/json");
    // An unusable URL is the operator's first problem to hear about, before a missing key.
    parse_url(request.url);

    if (is_admin_method(method)) {
        if (!sign_) throw CoreError::failed("Admin authentication is not configured");
        sign_(request);
    }

    ++calls_sent_;
    HttpResponse response = transport_->send(request);
    if (response.status != 200) {
        const std::string status = status_line(response.status);
        CoreError error = CoreError::failed("Unexpected response status: " + status)
                              .with_cause("holvane::rpc", parse_url(request.url).text() + " answered " + status);
        // Another success status says the gateway did something, just not what was asked.
        if (response.status / 100 == 2) throw RequestOutcomeUnknown(std::move(error));
        if (response.status == 429 || (response.status == 503 && !response.retry_after.empty()))
            throw GatewayOverloaded(std::move(error), std::string{method}, std::move(response.retry_after));
        throw error;
    }
    ReplyId reply_id;
    try {
        reply_id = read_rpc_reply(response.body, result);
    } catch (const RpcErrorReply& refused) {
        check_reply_id(refused.reply_id(), id);
        throw;
    } catch (const CoreError& undecodable) {
        // A 200 came, so the gateway may have acted; what it said cannot be told.
        transport_->drop_connection();
        throw RequestOutcomeUnknown(undecodable);
    }
    check_reply_id(reply_id, id);
    log.done();
}

RpcClient RpcClient::sharing_signer(std::unique_ptr<HttpTransport> transport, std::string connection) {
    SignRequest sign;
    if (sign_) sign = [this](HttpRequest& request) { sign_(request); };
    RpcClient other{base_url_, std::move(transport), std::move(sign)};
    other.connection_ = std::move(connection);
    return other;
}

// The first reply of a client has nothing to be confused with, and may carry any id. From the
// second on, a reply with another id may be a late or stray one meant for an earlier request,
// so the one for this request is still to come, or lost.
void RpcClient::check_reply_id(ReplyId reply_id, std::uint64_t request_id) {
    if (calls_sent_ == 1 || reply_id == request_id) return;
    transport_->drop_connection();
    const std::string found = reply_id ? std::to_string(*reply_id) : "not a request's id";
    throw RequestOutcomeUnknown(CoreError::failed("the reply belongs to another request (id " +
                                                  std::to_string(request_id) + " sent, " + found + " received)"));
}

}  // namespace admin_cli
