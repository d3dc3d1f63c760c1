#pragma once
// HTTP/1.1 replies read from bytes as they arrive, by the rules the transport applies to every
// connection. Kept apart from the sockets so that tests and fuzzers read replies exactly as a
// run does.
//
// Each read step takes bytes from the front of `input`, leaves there what it cannot use yet (the
// caller appends more and calls again), and returns true once its part is complete. Bytes that
// break the framing, a head over kMaxReplyHead and a body over the limit throw
// boost::system::system_error.

#include "http/reply_body.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace admin_cli {

inline constexpr std::size_t kMaxReplyHead = 64 * 1024;

// The reply to a request: interim 1xx heads (but 101) are skipped, then comes the head of the
// final reply and, if the caller wants it, its body, framed by Content-Length, by chunks or by
// the end of the connection.
class HttpReplyReader {
  public:
    explicit HttpReplyReader(std::uint64_t body_limit = kMaxReplyBody);
    ~HttpReplyReader();

    bool read_head(std::string_view& input);
    unsigned status() const;
    std::string location() const;     // the Location field's value, or empty
    std::string date() const;         // the Date field's value, or empty
    std::string retry_after() const;  // the Retry-After field's value, or empty

    bool read_body(std::string_view& input);
    std::string take_body();
    std::uint64_t body_size() const;  // what read_body has kept so far

    // Right after the head: read_body keeps only the body's first `count` bytes, for a body that
    // is looked at but not used.
    void keep_only_body_start(std::size_t count);

    // Once the body is complete: whether the connection may carry another request, as HTTP/1.1
    // allows unless the reply said "Connection: close" or ran to the end of the connection.
    bool keep_alive() const;

    // The connection has ended: this completes a body that runs to the end of the connection,
    // and throws for anything else unfinished.
    void end_of_input();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// A proxy's answer to CONNECT: one head without a body, after which the tunnel begins.
class ConnectReplyReader {
  public:
    ConnectReplyReader();
    ~ConnectReplyReader();

    bool read_head(std::string_view& input);
    void end_of_input();      // throws unless the head is complete
    unsigned status() const;  // once the head is complete

    // A 2xx answer with nothing after its head. Bytes sent ahead of the client's TLS hello cannot
    // come from the origin, so they end the attempt rather than being taken for its reply.
    bool opens_tunnel(std::size_t bytes_after_head) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// A whole reply held in memory, delivered to an HttpReplyReader in pieces of `piece` bytes (0: all
// at once) as a socket may deliver it, the body read only for status 200; then the end of the
// connection. Tests and fuzzers read replies through it; it throws like the reader.
struct HttpReplyParts {
    unsigned status = 0;
    std::string location;
    std::string body;
};
HttpReplyParts read_http_reply(std::string_view bytes, std::size_t piece, std::uint64_t body_limit = kMaxReplyBody);

// The same for a proxy's answer to CONNECT: whether it opens the tunnel.
bool read_connect_reply(std::string_view bytes, std::size_t piece);

}  // namespace admin_cli
