// One transport keeps its connection across requests to the same origin, re-opens it only when
// the server has ended it, and never sends a request twice.

#include "http/http_transport.hpp"

#include "core/error.hpp"

#include "loopback_server.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace admin_cli {
namespace {

const std::string ok_reply = "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nok";

HttpRequest post(const std::string& url, std::string body = "{}") {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"content-type", "application/json"}};
    request.body = std::move(body);
    return request;
}

// Answers every request on a connection with the next of `replies` (the last one repeats), and
// closes the connection after a reply when told so.
LoopbackServer::Handler serve_each(std::vector<std::string> replies, bool close_after_each = false) {
    return [=](LoopbackServer& server, Peer& peer) {
        for (;;) {
            std::string request = peer.read_request();
            if (request.empty()) return;
            const std::size_t index = std::min(server.requests().size(), replies.size() - 1);
            server.record(std::move(request));
            peer.write(replies[index]);
            if (close_after_each) return;
        }
    };
}

struct Client {
    boost::asio::io_context io;
    std::unique_ptr<HttpTransport> transport = make_http_transport(io, {5, 0}, {});
};

TEST(KeptConnection, RequestsToOneOriginShareOneConnection) {
    LoopbackServer server(serve_each({ok_reply}));
    {
        Client client;
        for (const char* path : {"/.holvane/rpc.admin", "/.holvane/rpc", "/.holvane/rpc.admin"})
            EXPECT_EQ(client.transport->send(post(server.origin() + path)).body, "ok");
    }
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.connections(), 1);
}

// Each case ends the first connection in its own way; the second request then goes out on a new
// one, once.
TEST(KeptConnection, ReopensOnlyWhenTheServerEndedTheConnection) {
    const std::string chunked = "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        bool server_closes;
        int connections;
    };
    const Case cases[] = {
        {"kept, chunked", {chunked}, false, 1},
        {"said connection: close", {"HTTP/1.1 200 OK\r\nconnection: close\r\ncontent-length: 2\r\n\r\nok"}, true, 2},
        {"closed without saying so", {ok_reply}, true, 2},
        {"HTTP/1.0", {"HTTP/1.0 200 OK\r\ncontent-length: 2\r\n\r\nok"}, true, 2},
        {"body to the end of the connection", {"HTTP/1.1 200 OK\r\n\r\nok"}, true, 2},
        // The body of another status is never read, so its connection is not used again.
        {"other status", {"HTTP/1.1 404 Not Found\r\ncontent-length: 9\r\n\r\nnot found", ok_reply}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(serve_each(c.replies, c.server_closes));
        Client client;
        client.transport->send(post(server.origin() + "/first"));
        // The server's end has reached this side before the next request is written.
        while (c.server_closes && server.closed() == 0) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(c.server_closes ? 10ms : 0ms);
        EXPECT_EQ(client.transport->send(post(server.origin() + "/second")).body, "ok");
        client.transport.reset();
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_TRUE(requests[1].starts_with("POST /second HTTP/1.1\r\n")) << requests[1];
        EXPECT_EQ(server.connections(), c.connections);
    }
}

// Once any byte of a request is out, a failure before the reply's head leaves unknown whether the
// server acted on it: it is reported as such, with the sending text, and never sent again.
TEST(KeptConnection, ARequestWithoutAReplyIsOfUnknownOutcomeAndSentOnce) {
    const std::pair<const char*, LoopbackServer::Handler> cases[] = {
        {"closed after reading", [](LoopbackServer& server, Peer& peer) { server.record(peer.read_request()); }},
        {"reset after reading",
         [](LoopbackServer& server, Peer& peer) {
             server.record(peer.read_request());
             peer.reset();
         }},
        {"silent until the time-out",
         [](LoopbackServer& server, Peer& peer) {
             server.record(peer.read_request());
             peer.wait_until_stopped();
         }},
        {"dropped on the kept connection",
         [](LoopbackServer& server, Peer& peer) {
             server.record(peer.read_request());
             peer.write(ok_reply);
             server.record(peer.read_request());
         }},
    };
    for (const auto& [name, handler] : cases) {
        SCOPED_TRACE(name);
        LoopbackServer server(handler);
        boost::asio::io_context io;
        auto transport = make_http_transport(io, {0, 500'000'000}, {});
        const std::string url = server.origin() + "/.holvane/rpc.admin";
        const bool kept = name == std::string{"dropped on the kept connection"};
        if (kept) {
            EXPECT_EQ(transport->send(post(url)).body, "ok");
        }
        try {
            transport->send(post(url));
            ADD_FAILURE() << "the send succeeded";
        } catch (const RequestOutcomeUnknown& error) {
            EXPECT_EQ(error.kind(), ErrorKind::Failed);
            EXPECT_EQ(error.text(), "error sending request for url (" + url + ")");
        }
        transport.reset();
        EXPECT_EQ(server.requests().size(), kept ? 2u : 1u);
        EXPECT_EQ(server.connections(), 1);
    }
}

// Nothing was written: the outcome is known, the failure is an ordinary one.
TEST(KeptConnection, AFailureBeforeWritingIsNotOfUnknownOutcome) {
    std::uint16_t unused_port;
    {
        LoopbackServer closed(serve_each({ok_reply}));
        unused_port = closed.port();
    }
    Client client;
    try {
        client.transport->send(post("http://127.0.0.1:" + std::to_string(unused_port) + "/"));
        ADD_FAILURE() << "the send succeeded";
    } catch (const RequestOutcomeUnknown&) {
        ADD_FAILURE() << "nothing was sent";
    } catch (const CoreError& error) {
        EXPECT_EQ(error.text(),
                  "error sending request for url (http://127.0.0.1:" + std::to_string(unused_port) + "/)");
    }
}

}  // namespace
}  // namespace admin_cli
