/*
 * Turns bytes the caller has already received into parsed HTTP replies, using Beast's parser
 * without any socket. Both readers drive their parser through feed, which moves the front of the
 * caller's view past whatever was consumed, and both report an early end of the connection through
 * finish_at_end. The head has to be read first: status, the field getters, the body calls and the
 * tunnel check all look at the parser that read_head filled. At the bottom, two functions run the
 * same readers over a reply held in memory, cut into pieces.
 */
#include "http/http_reply.hpp"

#include <utility>  // Boost 1.74's Asio misses this include under C++23

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/system/system_error.hpp>

#include <limits>
#include <optional>

namespace admin_cli {
namespace {

namespace http = boost::beast::http;
using boost::system::error_code;

// Beast's body interface over ReplyBody, which holds the limit.
struct CollectedBody {
    using value_type = ReplyBody;

    class reader {
      public:
        template <bool isRequest, class Fields>
        reader(http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        // Beast passes the length only when Content-Length gives one, so an oversized reply can
        // fail here before any of its body is stored. Chunked bodies and those that run to the end
        // of the connection arrive with no length and are checked in put.
        void init(const boost::optional<std::uint64_t>& length, error_code& ec) {
            ec = {};
            if (!body_.expect(length ? std::optional{*length} : std::nullopt)) ec = http::error::body_limit;
        }

        template <class Buffers>
        std::size_t put(const Buffers& buffers, error_code& ec) {
            ec = {};
            std::size_t used = 0;
            for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
                if (!body_.append({static_cast<const char*>(buffer.data()), buffer.size()})) {
                    ec = http::error::body_limit;
                    break;
                }
                used += buffer.size();
            }
            return used;
        }

        void finish(error_code& ec) { ec = {}; }

      private:
        // Refers to the body inside the parser's message, so keep_only_body_start can assign a new
        // value there and this reader will fill it.
        value_type& body_;
    };
};

// Feeds `parser` from `input` until `complete()` holds (true) or it needs more bytes (false).
template <class Parser, class Complete>
bool feed(Parser& parser, std::string_view& input, Complete complete) {
    // Completion is tested before emptiness: a reply with Content-Length: 0 is done as soon as its
    // head is, so read_body returns true even with no input left. The loop is needed because one
    // put may stop at a boundary, such as the end of the head, with bytes still unread.
    while (!complete()) {
        if (input.empty()) return false;
        error_code ec;
        // The consumed bytes are dropped before the error is looked at, since put can use some
        // bytes and still ask for more; otherwise they would be parsed twice.
        input.remove_prefix(parser.put(boost::asio::buffer(input.data(), input.size()), ec));
        if (ec == http::error::need_more) return false;
        if (ec) throw boost::system::system_error(ec);
    }
    return true;
}

template <class Parser>
void finish_at_end(Parser& parser) {
    if (parser.is_done()) return;
    // Stays as the error if the parser has seen nothing at all, which also covers a connection
    // that ends right after an interim 1xx head, as restart leaves a fresh parser. put_eof may
    // only be called once some bytes were parsed.
    error_code ec = http::error::end_of_stream;
    if (parser.got_some()) parser.put_eof(ec);
    if (!ec && !parser.is_done()) ec = http::error::partial_message;
    if (ec) throw boost::system::system_error(ec);
}

}  // namespace

struct HttpReplyReader::State {
    explicit State(std::uint64_t limit) : body_limit(limit) { restart(); }

    // A Beast parser handles a single message, so each interim head needs a new one, and the
    // limits and the body must be set again because they go with the old parser.
    void restart() {
        parser.emplace();
        parser->header_limit(kMaxReplyHead);
        // ReplyBody enforces the limit once a body is wanted; Beast's own would already fail the
        // head of a reply whose body is never read.
        parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        parser->get().body() = ReplyBody{body_limit};
    }

    std::uint64_t body_limit;
    std::optional<http::response_parser<CollectedBody>> parser;
};

HttpReplyReader::HttpReplyReader(std::uint64_t body_limit) : state_(std::make_unique<State>(body_limit)) {}
HttpReplyReader::~HttpReplyReader() = default;

bool HttpReplyReader::read_head(std::string_view& input) {
    for (;;) {
        auto& parser = *state_->parser;
        if (!feed(parser, input, [&] { return parser.is_header_done(); })) return false;
        const unsigned code = parser.get().result_int();
        // Integer division groups the codes: 103 / 100 is 1, so that head is dropped and the loop
        // goes on with the bytes behind it. 101 is returned as final.
        if (code / 100 != 1 || code == 101) return true;
        state_->restart();
    }
}

unsigned HttpReplyReader::status() const {
    return state_->parser->get().result_int();
}

std::string HttpReplyReader::location() const {
    const auto& head = state_->parser->get();
    const auto field = head.find(http::field::location);
    // The value is copied because the field's view points into the parser's storage. If the field
    // is repeated, find gives the first one.
    return field == head.end() ? std::string{} : std::string{field->value()};
}

std::string HttpReplyReader::date() const {
    const auto& head = state_->parser->get();
    const auto field = head.find(http::field::date);
    return field == head.end() ? std::string{} : std::string{field->value()};
}

std::string HttpReplyReader::retry_after() const {
    const auto& head = state_->parser->get();
    const auto field = head.find(http::field::retry_after);
    return field == head.end() ? std::string{} : std::string{field->value()};
}

// Call after read_head has returned true: this runs the parser to the end of its message and does
// not skip interim heads. A body without a length or chunks never completes here, only in
// end_of_input.
bool HttpReplyReader::read_body(std::string_view& input) {
    auto& parser = *state_->parser;
    return feed(parser, input, [&] { return parser.is_done(); });
}

std::uint64_t HttpReplyReader::body_size() const {
    return state_->parser->get().body().size();
}

void HttpReplyReader::keep_only_body_start(std::size_t count) {
    // Replaces the whole body object, including anything collected and the limit set in restart,
    // so it has to come before the first read_body.
    state_->parser->get().body() = ReplyBody::first_bytes(count);
}

bool HttpReplyReader::keep_alive() const {
    // An unread or partly read body gives false, since its remaining bytes would be taken for the
    // start of the next reply.
    return state_->parser->is_done() && state_->parser->keep_alive();
}

std::string HttpReplyReader::take_body() {
    return state_->parser->get().body().take();
}

void HttpReplyReader::end_of_input() {
    finish_at_end(*state_->parser);
}

struct ConnectReplyReader::State {
    State() {
        parser.header_limit(kMaxReplyHead);
        // Has to be set before the first byte is parsed. The message is then done when its head
        // is, and later bytes stay in `input` to be counted.
        parser.skip(true);  // whatever its fields say, no body comes before the tunnel
    }
    http::response_parser<http::empty_body> parser;
};

ConnectReplyReader::ConnectReplyReader() : state_(std::make_unique<State>()) {}
ConnectReplyReader::~ConnectReplyReader() = default;

// Unlike HttpReplyReader, this skips no interim heads: a 100 is taken as the answer, and
// opens_tunnel refuses it.
bool ConnectReplyReader::read_head(std::string_view& input) {
    auto& parser = state_->parser;
    return feed(parser, input, [&] { return parser.is_header_done(); });
}

void ConnectReplyReader::end_of_input() {
    finish_at_end(state_->parser);
}

unsigned ConnectReplyReader::status() const {
    return state_->parser.get().result_int();
}

bool ConnectReplyReader::opens_tunnel(std::size_t bytes_after_head) const {
    return state_->parser.get().result_int() / 100 == 2 && bytes_after_head == 0;
}

namespace {

// Hands `bytes` to `step` in pieces, keeping what it leaves unread for the next call, until it
// reports completion; at the end of the bytes, `at_end` must complete it or throw. Returns how
// many bytes were left after completion.
template <class Step, class AtEnd>
std::size_t deliver(std::string_view bytes, std::size_t piece, Step step, AtEnd at_end) {
    std::string pending;
    for (;;) {
        const std::string_view next = bytes.substr(0, piece == 0 ? bytes.size() : piece);
        bytes.remove_prefix(next.size());
        pending.append(next);
        std::string_view input{pending};
        const bool done = step(input);
        // Adds the unread part of `pending` to what was never handed over, so the count does not
        // depend on `piece`. With a 40-byte head in 45 bytes, pieces of 16 finish with 5 + 0 and
        // pieces of 8 with 0 + 5.
        if (done) return input.size() + bytes.size();
        // `input` is a view into `pending`, so its size shows how much was consumed; the erase
        // invalidates it, and the next round makes a new one.
        pending.erase(0, pending.size() - input.size());
        // An empty piece means the bytes have run out, and `step` has by then had a last look at
        // what was pending.
        if (next.empty()) {
            at_end();
            return 0;
        }
    }
}

}  // namespace

HttpReplyParts read_http_reply(std::string_view bytes, std::size_t piece, std::uint64_t body_limit) {
    HttpReplyReader reader(body_limit);
    HttpReplyParts parts;
    bool head_done = false;
    deliver(
        bytes, piece,
        [&](std::string_view& input) {
            if (!head_done && !(head_done = reader.read_head(input))) return false;
            // Any status but 200 is complete with its head, so its body bytes are left unread and
            // a cut-off body does not throw.
            return reader.status() != 200 || reader.read_body(input);
        },
        [&] { reader.end_of_input(); });
    // Reached only with a complete head, because end_of_input throws if the bytes stop earlier.
    parts.status = reader.status();
    parts.location = reader.location();
    if (parts.status == 200) parts.body = reader.take_body();
    return parts;
}

bool read_connect_reply(std::string_view bytes, std::size_t piece) {
    ConnectReplyReader reader;
    const std::size_t after_head = deliver(
        bytes, piece, [&](std::string_view& input) { return reader.read_head(input); }, [&] { reader.end_of_input(); });
    return reader.opens_tunnel(after_head);
}

}  // namespace admin_cli
