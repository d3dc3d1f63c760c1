// Replies as the transport reads them, from bytes delivered whole, one at a time, or in odd
// pieces: the outcome must not depend on how the network cuts them.

#include "http/http_reply.hpp"

#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

constexpr std::size_t pieces[] = {0, 1, 7};

struct ReplyCase {
    const char* name;
    std::string bytes;
    unsigned status;       // 0: reading fails with `failure`
    std::string body;      // for status 200
    std::string location;  // for redirects
    std::string failure = {};
};

// A small limit for the limit's rows; 16 bytes fit.
constexpr std::uint64_t limit = 16;

TEST(HttpReply, ReadsEveryFramingAndFailsOnBrokenOnes) {
    const std::string big_head = "HTTP/1.1 200 OK\r\nx-pad: " + std::string(kMaxReplyHead, 'a') + "\r\n\r\n";
    const ReplyCase cases[] = {
        {"content-length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello", ""},
        {"chunked, extension, trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;x=y\r\nhe\r\n3\r\nllo\r\n0\r\nT: v\r\n\r\n", 200,
         "hello", ""},
        {"until the end", "HTTP/1.1 200 OK\r\n\r\nhello", 200, "hello", ""},
        {"interim replies skipped",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\n"
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi",
         200, "hi", ""},
        {"101 is final", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n", 101, "", ""},
        {"redirect, body unread", "HTTP/1.1 307 Temporary Redirect\r\nLocation: /next\r\nContent-Length: 9\r\n\r\n",
         307, "", "/next"},
        {"unread body over the limit", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 99999999999\r\n\r\n", 401, "", ""},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", 204, "", ""},
        {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 200, "", ""},
        {"at the limit, announced", "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n0123456789abcdef", 200,
         "0123456789abcdef", ""},
        {"at the limit, chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n0\r\n\r\n", 200,
         "0123456789abcdef", ""},
        {"at the limit, until the end", "HTTP/1.1 200 OK\r\n\r\n0123456789abcdef", 200, "0123456789abcdef", ""},
        {"over the limit, announced", "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n0123456789abcdefg", 0, "", "",
         "body limit exceeded"},
        {"over the limit, chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n1\r\ng\r\n0\r\n\r\n", 0, "",
         "", "body limit exceeded"},
        {"over the limit, until the end", "HTTP/1.1 200 OK\r\n\r\n0123456789abcdefg", 0, "", "", "body limit exceeded"},
        {"announced far over", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\n{", 0, "", "",
         "body limit exceeded"},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", 0, "", "", "partial message"},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", 0, "", "",
         "partial message"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", 0, "", "",
         "bad chunk"},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 0, "", "",
         "bad Content-Length"},
        {"head cut short", "HTTP/1.1 200 OK\r\nContent-Le", 0, "", "", "partial message"},
        {"nothing", "", 0, "", "", "end of stream"},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", 0, "", "", "bad version"},
        {"head over its limit", big_head, 0, "", "", "header limit exceeded"},
    };
    for (const auto& c : cases) {
        for (std::size_t piece : pieces) {
            SCOPED_TRACE(std::string{c.name} + ", pieces of " + std::to_string(piece));
            try {
                HttpReplyParts reply = read_http_reply(c.bytes, piece, limit);
                EXPECT_EQ(c.status, reply.status);
                EXPECT_EQ(c.body, reply.body);
                if (!c.location.empty()) {
                    EXPECT_EQ(c.location, reply.location);
                }
            } catch (const boost::system::system_error& error) {
                EXPECT_EQ(c.status, 0u);
                EXPECT_EQ(c.failure, error.code().message());
            }
        }
    }
}

TEST(HttpReply, BodiesOfUnknownLengthSpanBlocksWhole) {
    std::string body(3'000'000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 23);
    EXPECT_EQ(read_http_reply("HTTP/1.1 200 OK\r\n\r\n" + body, 65536).body, body);
}

TEST(HttpReply, ConnectAnswersOpenTheTunnelOnlyWhenClean) {
    const std::pair<const char*, bool> cases[] = {
        {"HTTP/1.1 200 Connection established\r\n\r\n", true},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n", true},  // no body before a tunnel
        {"HTTP/1.1 200 OK\r\n\r\n\x16\x03\x01", false},          // bytes before our TLS hello
        {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", false},
        {"HTTP/1.1 100 Continue\r\n\r\n", false},
    };
    for (const auto& [bytes, opens] : cases)
        for (std::size_t piece : pieces) {
            SCOPED_TRACE(bytes);
            EXPECT_EQ(read_connect_reply(bytes, piece), opens);
        }
    for (const char* broken : {"", "HTTP/1.1 200 Conn", "HELLO\r\n\r\n"})
        EXPECT_THROW(read_connect_reply(broken, 0), boost::system::system_error) << broken;
}

}  // namespace
}  // namespace admin_cli
