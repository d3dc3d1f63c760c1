/*
 * Writes a JSON-RPC request into a growing secret buffer, and reads a reply in one SAX pass
 * without building a tree of the whole body. The parser drives RpcReplyReader, whose depth counter
 * and current route decide whether an event belongs to the envelope, to the caller's receiver for
 * `result` or to an internal builder for `error`. The envelope is judged after the parser has
 * accepted the full text, so the caller's receiver may already hold events of a body that is then
 * refused. A well-formed error payload is thrown as RpcErrorReply; a body that fits neither
 * envelope ends in the common decode failure.
 */
#include "rpc/rpc_envelope.hpp"

#include "core/error.hpp"
#include "core/secret.hpp"
#include "rpc/json_dom_events.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <ostream>
#include <streambuf>

namespace admin_cli {
namespace {

using nlohmann::json;

// A stream's output into a SecretBuffer, so no partial copy of a secret stays behind in freed
// memory while the text grows.
class SecretStreamBuf : public std::streambuf {
  public:
    explicit SecretStreamBuf(SecretBuffer& text) : text_(text) {}

  protected:
    // No put area is ever set, so single characters put to the stream arrive here. An eof argument
    // carries no character, and answering it with eof would mark the stream as failed.
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        text_.push_back(traits_type::to_char_type(ch));
        return ch;
    }
    // Takes a whole run at once instead of one overflow() call per character; returning the full
    // count tells the stream that nothing was left over.
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        text_.append({data, static_cast<std::size_t>(count)});
        return count;
    }

  private:
    SecretBuffer& text_;
};

// Being noreturn, it can close read_rpc_reply() without a return value after it.
[[noreturn]] void refuse_body() {
    throw CoreError::failed(kDecodeFailure);
}

// The SAX side of one reply: checks the nesting depth of everything, notes the envelope's
// members and routes the events of `result` and `error` to their receivers.
class RpcReplyReader {
  public:
    using string_t = json::string_t;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using binary_t = json::binary_t;

    explicit RpcReplyReader(JsonEvents& result) : result_(result) {}

    bool null() { return scalar(JsonScalar{}); }
    bool boolean(bool value) {
        JsonScalar s{JsonScalar::Type::Boolean};
        s.boolean = value;
        return scalar(s);
    }
    bool number_integer(number_integer_t value) {
        JsonScalar s{JsonScalar::Type::Integer};
        s.integer = value;
        return scalar(s);
    }
    bool number_unsigned(number_unsigned_t value) {
        JsonScalar s{JsonScalar::Type::Unsigned};
        s.unsigned_integer = value;
        return scalar(s);
    }
    bool number_float(number_float_t value, const string_t&) {
        JsonScalar s{JsonScalar::Type::Float};
        s.floating = value;
        return scalar(s);
    }
    // The scalar points at the parser's own string, so a receiver must take what it wants to keep
    // before the event returns.
    bool string(string_t& value) {
        JsonScalar s{JsonScalar::Type::String};
        s.text = &value;
        return scalar(s);
    }
    bool binary(binary_t&) { return false; }  // not produced by the JSON text parser

    bool start_object(std::size_t) { return start(true); }
    bool start_array(std::size_t) { return start(false); }
    bool end_object() { return end(true); }
    bool end_array() { return end(false); }

    bool key(string_t& name) {
        // As deep as a value inside the same object.
        if (open_ > kMaxReplyDepth) return false;
        // Depth 1 is the envelope itself: the name picks the route for the value that follows, and
        // that route holds until the next envelope member. Deeper names belong to the payload and
        // are passed on.
        if (open_ == 1) {
            route_ = route_of(name);
            return true;
        }
        if (route_ == Route::Result && member_open_ > 0) result_.key(name);
        if (route_ == Route::Error && member_open_ > 0) error_.key(name);
        return true;
    }

    // Returning false makes sax_parse() report failure instead of throwing, so a syntax error
    // joins the other refusals.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // The receiver of the payload the envelope carries, after the whole body was read.
    enum class Payload { Result, Error, None };
    // Call it only after a successful parse. The array form needs exactly three elements and has
    // no place for an error. In the object form `result` wins when both members are present, and
    // `id` must be there, though its value may be of any kind.
    Payload payload() const {
        if (top_ == Top::Array) return elements_ == 3 && jsonrpc_is_string_ ? Payload::Result : Payload::None;
        if (top_ != Top::Object || !jsonrpc_is_string_ || !has_id_) return Payload::None;
        if (has_result_) return Payload::Result;
        return has_error_ ? Payload::Error : Payload::None;
    }
    json take_error() { return error_.take(); }
    ReplyId id() const { return id_; }

  private:
    enum class Top { None, Object, Array, Scalar };

    // So 7 gives an id, while -7, 7.0 and "7" give none.
    static ReplyId id_of(const JsonScalar& value) {
        if (value.type == JsonScalar::Type::Unsigned) return value.unsigned_integer;
        if (value.type == JsonScalar::Type::Integer && value.integer >= 0)
            return static_cast<std::uint64_t>(value.integer);
        return std::nullopt;
    }

    enum class Route { Skip, Jsonrpc, Id, Result, Error };

    Route route_of(std::string_view name) {
        if (name == "result") return Route::Result;
        if (name == "error") return Route::Error;
        if (name == "jsonrpc") return Route::Jsonrpc;
        if (name == "id") return Route::Id;
        return Route::Skip;
    }

    // An element of the top-level array: jsonrpc, id, result, then anything.
    Route route_of(std::size_t element) {
        switch (element) {
        case 0:
            return Route::Jsonrpc;
        case 1:
            return Route::Id;
        case 2:
            return Route::Result;
        default:
            return Route::Skip;
        }
    }

    // A member value (or top-level array element) begins at this event.
    void begin_member() {
        // Arrays have no keys, so the position picks the route: in ["2.0", 7, true] the third
        // element becomes the result.
        if (top_ == Top::Array) route_ = route_of(elements_++);
        switch (route_) {
        case Route::Jsonrpc:
            // Each case drops what an earlier member of the same name left, so the last one
            // counts. It also covers containers: an array as `jsonrpc` leaves the flag false, and
            // an object as `id` counts as present but yields no id.
            jsonrpc_is_string_ = false;
            break;
        case Route::Id:
            has_id_ = true;
            id_.reset();
            break;
        case Route::Result:
            has_result_ = true;
            result_.restart();
            break;
        case Route::Error:
            has_error_ = true;
            error_.restart();
            break;
        case Route::Skip:
            break;
        }
    }

    bool scalar(const JsonScalar& value) {
        // With the cap of 128, a 129th container may still open and close empty, but a scalar, key
        // or container inside it is refused.
        if (open_ > kMaxReplyDepth) return false;
        if (open_ == 0) {
            top_ = Top::Scalar;
            return true;
        }
        if (open_ == 1) {
            // Must come first: it chooses the route for an array element and clears the old state,
            // which the next two lines then fill.
            begin_member();
            if (route_ == Route::Jsonrpc) jsonrpc_is_string_ = value.type == JsonScalar::Type::String;
            if (route_ == Route::Id) id_ = id_of(value);
        }
        if (route_ == Route::Result) result_.scalar(value);
        if (route_ == Route::Error) error_.scalar(value);
        return true;
    }

    bool start(bool object) {
        // Opening a container deeper than the cap allows is refused; so is any value inside one
        // at the cap (see key() and scalar()).
        if (open_ > kMaxReplyDepth) return false;
        // The outermost container is the envelope and is not forwarded. For {"result":{"a":[1]}}
        // open_ climbs 1, 2, 3 and member_open_ 0, 1, 2, and the receiver sees only the inner
        // object and what it holds.
        if (open_ == 0) {
            top_ = object ? Top::Object : Top::Array;
        } else {
            if (open_ == 1) begin_member();
            ++member_open_;
            if (route_ == Route::Result) object ? result_.start_object() : result_.start_array();
            if (route_ == Route::Error) object ? error_.start_object() : error_.start_array();
        }
        ++open_;
        return true;
    }

    bool end(bool object) {
        // Lowered before the test, so 0 means that the envelope itself has closed, whose start was
        // not forwarded either. Otherwise route_ is still the one the matching start used, which
        // keeps starts and ends paired at the receiver.
        --open_;
        if (open_ == 0) return true;
        --member_open_;
        if (route_ == Route::Result) object ? result_.end_object() : result_.end_array();
        if (route_ == Route::Error) object ? error_.end_object() : error_.end_array();
        return true;
    }

    JsonEvents& result_;
    JsonValueBuilder error_;
    int open_ = 0;         // containers open in the whole body
    int member_open_ = 0;  // of those, inside the current member
    Top top_ = Top::None;
    Route route_ = Route::Skip;
    std::size_t elements_ = 0;  // of a top-level array
    bool jsonrpc_is_string_ = false;
    bool has_id_ = false;
    ReplyId id_;
    bool has_result_ = false;
    bool has_error_ = false;
};

struct RpcError {
    std::int64_t code;
    std::optional<std::string> message;
};

// Accepts whole numbers from -32768 to 32767; a float such as 1.0 is refused.
std::optional<std::int64_t> error_code(const json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    constexpr std::int64_t low = std::numeric_limits<std::int16_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int16_t>::max();
    // Unsigned values are compared before the conversion: 18446744073709551615 read as signed
    // would turn into -1 and pass the range check.
    if (value.is_number_unsigned()) {
        auto code = value.get<std::uint64_t>();
        if (code > static_cast<std::uint64_t>(high)) return std::nullopt;
        return static_cast<std::int64_t>(code);
    }
    auto code = value.get<std::int64_t>();
    if (code < low || code > high) return std::nullopt;
    return code;
}

// Takes an object with `code` and perhaps `message`, or an array of exactly [code, message]. A
// missing or null message is fine, but one of another type spoils the whole error, and the body is
// then refused as undecodable.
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

// The buffer, its adapter and the stream are declared in this order so that each is destroyed
// before the one it writes to. Wrapping the method in a json value quotes and escapes it.
std::string serialise_request(std::uint64_t id, std::string_view method, const nlohmann::json& params) {
    SecretBuffer text;
    SecretStreamBuf buffer{text};
    std::ostream out(&buffer);
    try {
        out << R"({"jsonrpc":"2.0","id":)" << std::to_string(id) << R"(,"method":)" << json(std::string(method))
            << R"(,"params":)" << params << '}';
    } catch (const json::exception& error) {
        throw CoreError::invalid_data(error.what());
    }
    SecretString serialised = text.take();
    // The text leaves its wrapper here, so wiping it becomes the caller's duty, as CallBuffers
    // does in RpcClient.
    return std::move(serialised.buffer());
}

ReplyId read_rpc_reply(std::string_view body, JsonEvents& result) {
    // The parser takes a NUL byte for the end of the text, which would let whatever follows it
    // pass unread; valid JSON text never holds a raw NUL.
    if (body.find('\0') != std::string_view::npos) refuse_body();
    result.expect_bytes(body.size());
    RpcReplyReader reader{result};
    bool parsed = false;
    // A json exception leaves `parsed` false and ends as the common decode failure; an exception
    // of another kind from the receiver passes through.
    try {
        parsed = json::sax_parse(body.data(), body.data() + body.size(), &reader);
    } catch (const json::exception&) {}
    if (!parsed) refuse_body();
    switch (reader.payload()) {
    case RpcReplyReader::Payload::Result:
        return reader.id();
    case RpcReplyReader::Payload::Error:
        // Code 7 with message "no" becomes "RPC Error 7: no". The id travels along so that
        // RpcClient can check whether the refusal answers its own request.
        if (auto decoded = rpc_error(reader.take_error())) {
            std::string text = "RPC Error " + std::to_string(decoded->code);
            if (decoded->message) text += ": " + *decoded->message;
            throw RpcErrorReply(decoded->code, std::move(text), reader.id());
        }
        break;
    case RpcReplyReader::Payload::None:
        break;
    }
    refuse_body();
}

// The value is taken only when reading succeeded; a throw discards the partly filled builder.
nlohmann::json decode_reply(std::string_view body) {
    JsonValueBuilder result;
    read_rpc_reply(body, result);
    return result.take();
}

}  // namespace admin_cli
