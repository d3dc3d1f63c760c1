#pragma once
// The JSON-RPC 2.0 envelopes: the request written byte for byte, the reply read into its result.

#include "core/error.hpp"
#include "http/http_transport.hpp"
#include "rpc/json_events.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace admin_cli {

// Compact `{"jsonrpc":"2.0","id":..,"method":..,"params":..}` in that member order. The text is
// built in one buffer whose outgrown copies are wiped, since params may hold a password.
// Throws CoreError::invalid_data when params cannot be written (a string that is not UTF-8).
std::string serialise_request(std::uint64_t id, std::string_view method, const nlohmann::json& params);

// A reply's `id` when it is a non-negative integer, the only kind of id a request carries;
// none for any other value.
using ReplyId = std::optional<std::uint64_t>;

// An error reply: the gateway read the call and refused it with a code (and a message).
class RpcErrorReply : public CoreError {
  public:
    RpcErrorReply(std::int64_t code, std::string text, ReplyId id = std::nullopt)
        : CoreError(CoreError::failed(std::move(text))), code_(code), id_(id) {}
    std::int64_t code() const noexcept { return code_; }
    ReplyId reply_id() const noexcept { return id_; }

  private:
    std::int64_t code_;
    ReplyId id_;
};

// Reads a reply body in one pass and streams its `result` value into `result` (a repeated
// `result` member restarts it), and returns the reply's id (the last, if repeated). Throws
// RpcErrorReply with "RPC Error <code>[: <message>]" for an error reply and "error decoding
// response body" for a body that is not JSON, nests too deep, or fits neither envelope. What
// `result` made of the value is the caller's to check afterwards, so a malformed body is
// reported before a malformed result.
ReplyId read_rpc_reply(std::string_view body, JsonEvents& result);

// The `result` of a reply body as a value; failures as for read_rpc_reply.
nlohmann::json decode_reply(std::string_view body);

// Deepest nesting accepted in a reply; deeper text is refused before it becomes a value.
inline constexpr int kMaxReplyDepth = 128;

}  // namespace admin_cli
