#include "rpc/rpc_envelope.hpp"

#include "core/error.hpp"
#include "core/secret.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <ostream>
#include <streambuf>

namespace admin_cli {
namespace {

using nlohmann::json;

// Collects written text in one string. When it must grow, the old buffer is wiped before it
// is released, so no partial copy of a secret stays behind in freed memory.
class WipingStringBuf : public std::streambuf {
public:
    WipingStringBuf() { text_.reserve(256); }
    ~WipingStringBuf() override { wipe_string(text_); }
    std::string take() { return std::move(text_); }

protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        make_room(1);
        text_.push_back(traits_type::to_char_type(ch));
        return ch;
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        make_room(static_cast<std::size_t>(count));
        text_.append(data, static_cast<std::size_t>(count));
        return count;
    }

private:
    void make_room(std::size_t extra) {
        if (text_.size() + extra <= text_.capacity()) return;
        std::string bigger;
        bigger.reserve(std::max(text_.capacity() * 2, text_.size() + extra));
        bigger.append(text_);
        wipe_string(text_);
        text_.swap(bigger);
    }

    std::string text_;
};

struct TooDeep {};

json parse_body(std::string_view body) {
    // The parser itself is iterative; the guard keeps later walks over the value shallow.
    auto depth_guard = [](int depth, json::parse_event_t, json&) {
        if (depth > kMaxReplyDepth) throw TooDeep{};
        return true;
    };
    // The parser takes a NUL byte for the end of the text, which would let whatever follows it
    // pass unread; valid JSON text never holds a raw NUL.
    if (body.find('\0') != std::string_view::npos) throw CoreError::failed(kDecodeFailure);
    try {
        return json::parse(body, depth_guard);
    } catch (const json::exception&) {
    } catch (const TooDeep&) {
    }
    throw CoreError::failed(kDecodeFailure);
}

// The members jsonrpc, id and `payload` of a reply envelope, from an object or a 3-element
// array; none when the envelope does not have that shape.
json* envelope_payload(json& reply, const char* payload) {
    if (reply.is_object()) {
        auto jsonrpc = reply.find("jsonrpc");
        auto found = reply.find(payload);
        if (jsonrpc == reply.end() || !jsonrpc->is_string() || !reply.contains("id") || found == reply.end())
            return nullptr;
        return &*found;
    }
    if (reply.is_array() && reply.size() == 3 && reply[0].is_string()) return &reply[2];
    return nullptr;
}

struct RpcError {
    std::int64_t code;
    std::optional<std::string> message;
};

std::optional<std::int64_t> error_code(const json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    constexpr std::int64_t low = std::numeric_limits<std::int16_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int16_t>::max();
    if (value.is_number_unsigned()) {
        auto code = value.get<std::uint64_t>();
        if (code > static_cast<std::uint64_t>(high)) return std::nullopt;
        return static_cast<std::int64_t>(code);
    }
    auto code = value.get<std::int64_t>();
    if (code < low || code > high) return std::nullopt;
    return code;
}

std::optional<RpcError> rpc_error(const json& value) {
    const json* code = nullptr;
    const json* message = nullptr;
    if (value.is_object()) {
        auto found_code = value.find("code");
        if (found_code == value.end()) return std::nullopt;
        code = &*found_code;
        auto found_message = value.find("message");
        if (found_message != value.end()) message = &*found_message;
    } else if (value.is_array() && value.size() == 2) {
        code = &value[0];
        message = &value[1];
    } else {
        return std::nullopt;
    }
    auto number = error_code(*code);
    if (!number) return std::nullopt;
    if (message == nullptr || message->is_null()) return RpcError{*number, std::nullopt};
    if (!message->is_string()) return std::nullopt;
    return RpcError{*number, message->get<std::string>()};
}

}  // namespace

std::string serialise_request(std::uint64_t id, std::string_view method, const nlohmann::json& params) {
    WipingStringBuf buffer;
    std::ostream out(&buffer);
    try {
        out << R"({"jsonrpc":"2.0","id":)" << std::to_string(id) << R"(,"method":)"
            << json(std::string(method)) << R"(,"params":)" << params << '}';
    } catch (const json::exception& error) {
        throw CoreError::invalid_data(error.what());
    }
    return buffer.take();
}

nlohmann::json decode_reply(std::string_view body) {
    json reply = parse_body(body);
    if (json* result = envelope_payload(reply, "result")) return std::move(*result);
    if (json* error = envelope_payload(reply, "error")) {
        if (auto decoded = rpc_error(*error)) {
            std::string text = "RPC Error " + std::to_string(decoded->code);
            if (decoded->message) text += ": " + *decoded->message;
            throw CoreError::failed(std::move(text));
        }
    }
    throw CoreError::failed(kDecodeFailure);
}

}  // namespace admin_cli
