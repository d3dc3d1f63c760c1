// The transport against small servers on 127.0.0.1, each on its own thread, seeing the bytes
// that really go on the wire.

#include "http/http_transport.hpp"

#include "core/error.hpp"
#include "loopback_server.hpp"

#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/beast/http/error.hpp>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace admin_cli {
namespace {

using namespace std::chrono_literals;

const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"admin.test","params":{}})";

HttpRequest signed_request(std::string url) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = {{"content-type", "application/json"},
                       {"accept", "application/json"},
                       {"date", "Tue, 14 Nov 2023 22:13:20 GMT"},
                       {"content-digest", "sha-256=:digest:"},
                       {"signature-input", "sig=(\"date\" \"content-digest\");created=1700000000"},
                       {"signature", "sig=:value:"}};
    request.body = body;
    return request;
}

HttpResponse send(const HttpRequest& request, Duration timeout = {5, 0}, ProxyEnvironment proxies = {}) {
    boost::asio::io_context io;
    return make_http_transport(io, timeout, std::move(proxies))->send(request);
}

// The failure text of a send that must fail.
std::string failure(const HttpRequest& request, Duration timeout = {5, 0}, ProxyEnvironment proxies = {}) {
    try {
        send(request, timeout, std::move(proxies));
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::Failed);
        return error.text();
    }
    ADD_FAILURE() << "the send succeeded";
    return {};
}

// The trace of a send that must fail.
TransportTrace traced_failure(const HttpRequest& request, ProxyEnvironment proxies = {}) {
    TransportTrace trace;
    boost::asio::io_context io;
    try {
        make_traced_http_transport(io, {5, 0}, std::move(proxies), trace)->send(request);
        ADD_FAILURE() << "the send succeeded";
    } catch (const CoreError&) {}
    return trace;
}

const std::string ok_reply = "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nok";

TEST(HttpTransport, SendsExactlyTheseBytes) {
    LoopbackServer server(answer(ok_reply));
    for (std::string base : {server.origin(), server.origin() + "/"}) {
        auto response = send(signed_request(base + "/.holvane/rpc.admin"));
        EXPECT_EQ(response.status, 200u);
        EXPECT_EQ(response.body, "ok");
    }
    std::string fields = "host: 127.0.0.1:" + std::to_string(server.port()) +
                         "\r\n"
                         "content-type: application/json\r\n"
                         "accept: application/json\r\n"
                         "date: Tue, 14 Nov 2023 22:13:20 GMT\r\n"
                         "content-digest: sha-256=:digest:\r\n"
                         "signature-input: sig=(\"date\" \"content-digest\");created=1700000000\r\n"
                         "signature: sig=:value:\r\n"
                         "content-length: 58\r\n\r\n" +
                         body;
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "POST /.holvane/rpc.admin HTTP/1.1\r\n" + fields);
    EXPECT_EQ(requests[1], "POST //.holvane/rpc.admin HTTP/1.1\r\n" + fields);
}

TEST(HttpTransport, ReadsEveryReplyFraming) {
    const std::tuple<const char*, std::string, unsigned, std::string> cases[] = {
        {"content-length", "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello", 200, "hello"},
        {"chunked", "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n2\r\nhe\r\n3\r\nllo\r\n0\r\n\r\n", 200,
         "hello"},
        {"close-delimited", "HTTP/1.1 200 OK\r\n\r\nhello", 200, "hello"},
        {"after 100 Continue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nhi", 200,
         "hi"},
        {"other status, body unread", "HTTP/1.1 401 Unauthorized\r\ncontent-length: 9\r\n\r\n", 401, ""},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
        {"redirect without location", "HTTP/1.1 302 Found\r\ncontent-length: 0\r\n\r\n", 302, ""},
    };
    for (const auto& [name, reply, status, text] : cases) {
        SCOPED_TRACE(name);
        LoopbackServer server(answer(reply));
        auto response = send(signed_request(server.origin() + "/.holvane/rpc.admin"));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.body, text);
    }
}

TEST(HttpTransport, ReadsALargeReplyWhole) {
    constexpr std::size_t size = 100u << 20;
    LoopbackServer server([](LoopbackServer&, Peer& peer) {
        peer.read_request();
        peer.write("HTTP/1.1 200 OK\r\ncontent-length: " + std::to_string(size) + "\r\n\r\n");
        std::string block(1u << 20, 'x');
        for (std::size_t sent = 0; sent < size; sent += block.size()) peer.write(block);
    });
    auto response = send(signed_request(server.origin() + "/"), {60, 0});
    EXPECT_EQ(response.body.size(), size);
    EXPECT_EQ(response.body.find_first_not_of('x'), std::string::npos);
}

TEST(HttpTransport, BrokenExchangesFailWithTheSendingText) {
    const std::pair<const char*, LoopbackServer::Handler> cases[] = {
        {"garbage", answer("SSH-2.0-OpenSSH_9.2\r\n\r\n")},
        {"head cut short", answer("HTTP/1.1 200 OK\r\ncontent-le")},
        {"closed without reply", answer("")},
        {"reset",
         [](LoopbackServer&, Peer& peer) {
             peer.read_request();
             peer.reset();
         }},
        {"never answers",
         [](LoopbackServer&, Peer& peer) {
             peer.read_request();
             peer.wait_until_stopped();
         }},
        // The time-out is a sending failure even when it cuts a body short.
        {"body stalls",
         [](LoopbackServer&, Peer& peer) {
             peer.read_request();
             peer.write("HTTP/1.1 200 OK\r\ncontent-length: 100\r\n\r\nshort");
             peer.wait_until_stopped();
         }},
    };
    for (const auto& [name, handler] : cases) {
        SCOPED_TRACE(name);
        LoopbackServer server(handler);
        std::string url = server.origin() + "/.holvane/rpc.admin";
        EXPECT_EQ(failure(signed_request(url), {0, 300'000'000}), "error sending request for url (" + url + ")");
    }
}

// Once a 200 head has come, the request is known to have arrived: what fails after it is the body.
TEST(HttpTransport, BrokenBodiesFailWithTheDecodingText) {
    const std::pair<const char*, LoopbackServer::Handler> cases[] = {
        {"truncated body", answer("HTTP/1.1 200 OK\r\ncontent-length: 100\r\n\r\nshort")},
        {"truncated chunks", answer("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n5\r\nhel")},
        {"bad chunk size", answer("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n")},
        {"announced beyond the limit", answer("HTTP/1.1 200 OK\r\ncontent-length: 1073741825\r\n\r\n{")},
        {"chunk beyond the limit", answer("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n40000001\r\n{")},
        {"reset in the body",
         [](LoopbackServer&, Peer& peer) {
             peer.read_request();
             peer.write("HTTP/1.1 200 OK\r\ncontent-length: 100\r\n\r\nshort");
             peer.reset();
         }},
    };
    for (const auto& [name, handler] : cases) {
        SCOPED_TRACE(name);
        LoopbackServer server(handler);
        EXPECT_EQ(failure(signed_request(server.origin() + "/.holvane/rpc.admin")), "error decoding response body");
    }
}

// Statuses whose body is never read fail on their status, whatever length they announce.
TEST(HttpTransport, UnreadBodiesAreNotLimited) {
    LoopbackServer server(answer("HTTP/1.1 401 Unauthorized\r\ncontent-length: 99999999999\r\n\r\n"));
    EXPECT_EQ(send(signed_request(server.origin() + "/")).status, 401u);
}

TEST(HttpTransport, RefusedConnectionNamesTheNormalisedUrl) {
    std::uint16_t unused_port;
    {
        LoopbackServer closed(answer(""));
        unused_port = closed.port();
    }
    EXPECT_EQ(
        failure(signed_request("HTTP://127.0.0.1:" + std::to_string(unused_port) + "/.holvane/rpc.admin")),
        "error sending request for url (http://127.0.0.1:" + std::to_string(unused_port) + "/.holvane/rpc.admin)");
}

// What ended an exchange is noted as values that callers decide on; the words stay beside them. A
// proxy that will not tunnel is told by its answer, not taken for a refused connection.
TEST(HttpTransport, TracesTheCauseOfAFailureAsValues) {
    std::uint16_t unused_port;
    {
        LoopbackServer closed(answer(""));
        unused_port = closed.port();
    }
    LoopbackServer forbidding(answer("HTTP/1.1 403 Forbidden\r\ncontent-length: 0\r\n\r\n"));
    LoopbackServer overeager(answer("HTTP/1.1 200 Connection established\r\n\r\nHTTP/1.1 200 OK\r\n\r\n"));
    LoopbackServer silent(answer(""));
    const std::string through = "https://gateway.invalid:8443/.holvane/rpc.admin";
    const auto tunnel_through = [](const LoopbackServer& proxy) {
        return "opening a tunnel through the proxy " + proxy.origin() + "/";
    };
    struct Case {
        const char* name;
        std::string url;
        const LoopbackServer* proxy;
        TransportStep step;
        std::error_code error;
        unsigned proxy_status;
        std::string reason;
        std::string step_words;  // what the sentence for the log says was under way
    };
    const Case cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(unused_port) + "/", nullptr, TransportStep::Connect,
         std::error_code{ECONNREFUSED, std::system_category()}, 0, "Connection refused",
         "connecting to 127.0.0.1:" + std::to_string(unused_port)},
        {"proxy answers 403",
         through,
         &forbidding,
         TransportStep::Tunnel,
         {},
         403,
         "the proxy did not open the tunnel",
         tunnel_through(forbidding)},
        {"proxy sends bytes ahead of the tunnel",
         through,
         &overeager,
         TransportStep::Tunnel,
         {},
         200,
         "the proxy did not open the tunnel",
         tunnel_through(overeager)},
        {"proxy closes without an answer", through, &silent, TransportStep::Tunnel,
         boost::system::error_code{boost::beast::http::error::end_of_stream}, 0, "end of stream",
         tunnel_through(silent)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProxyEnvironment proxies;
        if (c.proxy != nullptr) proxies.https = c.proxy->origin();
        const TransportTrace trace = traced_failure(signed_request(c.url), proxies);
        EXPECT_EQ(trace.failed_step, c.step);
        // Asio's codes reach the trace through Boost's bridge to std::error_code, whose categories
        // are its own objects: the category's name and the value identify the error.
        EXPECT_EQ(std::string{trace.error.category().name()}, c.error.category().name());
        EXPECT_EQ(trace.error.value(), c.error.value()) << trace.error.message();
        EXPECT_EQ(trace.error == std::errc::connection_refused, c.name == std::string{"refused"});
        EXPECT_EQ(trace.proxy_status, c.proxy_status);
        EXPECT_FALSE(trace.verify_failed());
        EXPECT_FALSE(trace.timed_out);
        EXPECT_EQ(trace.reason, c.reason);
        EXPECT_EQ(trace.failure, c.step_words + ": " + c.reason);
    }
}

// The peer's own words reach the trace, at most kPeerExcerptLimit bytes of them, without changing
// what the call returns: the start of a body that is otherwise unread, or of an answer that is
// not HTTP.
TEST(HttpTransport, TracesThePeersFirstWords) {
    const std::string page(1000, 'p');
    struct Case {
        const char* name;
        LoopbackServer::Handler handler;
        unsigned status;  // 0: the call fails
        std::string excerpt;
    };
    const Case cases[] = {
        {"not HTTP", answer("SSH-2.0-OpenSSH_9.2\r\n"), 0, "SSH-2.0-OpenSSH_9.2\r\n"},
        {"refusal with a reason", answer("HTTP/1.1 401 Unauthorized\r\ncontent-length: 13\r\n\r\nunknown keyid"), 401,
         "unknown keyid"},
        // One byte beyond the limit tells the reader that the body was cut.
        {"long error page", answer("HTTP/1.1 500 Oops\r\ncontent-length: 1000\r\n\r\n" + page), 500,
         page.substr(0, kPeerExcerptLimit + 1)},
        {"chunked", answer("HTTP/1.1 403 Forbidden\r\ntransfer-encoding: chunked\r\n\r\n3\r\nno!\r\n0\r\n\r\n"), 403,
         "no!"},
        {"shorter than announced", answer("HTTP/1.1 502 Bad Gateway\r\ncontent-length: 99999999999\r\n\r\ndown"), 502,
         "down"},
        {"no body", answer("HTTP/1.1 401 Unauthorized\r\ncontent-length: 0\r\n\r\n"), 401, ""},
        // Enough has come: the rest is not waited for.
        {"rest of the body stalls",
         [&](LoopbackServer&, Peer& peer) {
             peer.read_request();
             peer.write("HTTP/1.1 500 Oops\r\ncontent-length: 5000\r\n\r\n" + page.substr(0, 300));
             peer.wait_until_stopped();
         },
         500, page.substr(0, kPeerExcerptLimit + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.handler);
        const auto request = signed_request(server.origin() + "/.holvane/rpc.admin");
        TransportTrace trace;
        if (c.status == 0) {
            trace = traced_failure(request);
        } else {
            boost::asio::io_context io;
            // A time-out far beyond the test's patience: a stalled body must not be waited for.
            const auto response = make_traced_http_transport(io, {3600, 0}, {}, trace)->send(request);
            EXPECT_EQ(response.status, c.status);
            EXPECT_EQ(response.body, "");
        }
        EXPECT_EQ(trace.peer_excerpt, c.excerpt);
    }
}

TEST(HttpTransport, TracesTheNoProxyEntryThatSentTheCallDirect) {
    LoopbackServer origin(answer(ok_reply));
    ProxyEnvironment proxies;
    proxies.all = "127.0.0.1:1";
    proxies.no_proxy = "example.org, 127.0.0.0/8";
    TransportTrace trace;
    boost::asio::io_context io;
    EXPECT_EQ(make_traced_http_transport(io, {5, 0}, proxies, trace)->send(signed_request(origin.origin() + "/")).body,
              "ok");
    EXPECT_EQ(trace.no_proxy_match, "127.0.0.0/8");
    EXPECT_FALSE(trace.proxy);
}

TEST(HttpTransport, RefusesBadRequestsBeforeConnecting) {
    LoopbackServer server(answer(ok_reply));
    auto injected = signed_request(server.origin() + "/");
    injected.headers.emplace_back("x-note", "a\r\nsignature: forged");
    const std::pair<HttpRequest, const char*> cases[] = {
        {signed_request("ftp://127.0.0.1/"), "builder error: unsupported scheme ftp"},
        {signed_request("/.holvane/rpc.admin"), "builder error: relative URL without a base"},
        {injected, "builder error: invalid HTTP header field"},
    };
    for (const auto& [request, text] : cases) EXPECT_EQ(failure(request), text);
    EXPECT_TRUE(server.requests().empty());
}

// Redirects /hop/N to /hop/N+1 until `last`, which answers "done".
LoopbackServer::Handler redirect_chain(int last, int status = 307) {
    return [=](LoopbackServer& server, Peer& peer) {
        std::string request = peer.read_request();
        server.record(request);
        int hop = std::atoi(request.c_str() + request.find("/hop/") + 5);
        if (hop >= last) return peer.write("HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\ndone");
        peer.write("HTTP/1.1 " + std::to_string(status) + " Moved\r\nlocation: /hop/" + std::to_string(hop + 1) +
                   "\r\ncontent-length: 0\r\n\r\n");
    };
}

TEST(HttpTransport, FollowsTenRedirectsAndRefusesTheEleventh) {
    LoopbackServer ten(redirect_chain(10));
    EXPECT_EQ(send(signed_request(ten.origin() + "/hop/0")).body, "done");
    EXPECT_EQ(ten.requests().size(), 11u);
    // 307 keeps the method, the body and, on the same origin, the signature.
    EXPECT_EQ(ten.requests().back().substr(0, 25), "POST /hop/10 HTTP/1.1\r\nho");
    EXPECT_NE(ten.requests().back().find("\r\nsignature: sig=:value:\r\ncontent-length: 58\r\n\r\n" + body),
              std::string::npos);

    LoopbackServer eleven(redirect_chain(11));
    EXPECT_EQ(failure(signed_request(eleven.origin() + "/hop/0")),
              "error following redirect for url (" + eleven.origin() + "/hop/10)");
}

// 301, 302 and 303 would turn the POST into a GET without its body, a different call.
TEST(HttpTransport, RedirectsThatChangeTheMethodAreRefused) {
    for (int status : {301, 302, 303}) {
        SCOPED_TRACE(status);
        LoopbackServer server(redirect_chain(1, status));
        EXPECT_EQ(failure(signed_request(server.origin() + "/hop/0")),
                  "error following redirect for url (" + server.origin() + "/hop/0)");
        EXPECT_EQ(server.requests().size(), 1u);
    }
    // A GET stays a GET, so it may follow them.
    LoopbackServer server(redirect_chain(1, 303));
    HttpRequest get = signed_request(server.origin() + "/hop/0");
    get.method = "GET";
    get.body.clear();
    EXPECT_EQ(send(get).body, "done");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(server.requests()[1].starts_with("GET /hop/1 HTTP/1.1\r\n"));
}

// The body may hold a password and the signature is a credential the gateway accepts for
// minutes: a redirect to any other origin is refused, and that origin hears nothing.
TEST(HttpTransport, RedirectsToAnotherOriginAreRefused) {
    LoopbackServer other_port(answer(ok_reply));
    LoopbackServer other_host(answer(ok_reply), nullptr, "127.0.0.2", other_port.port());
    const std::string port = std::to_string(other_port.port());
    const std::string targets[] = {
        "http://127.0.0.2:" + port + "/.holvane/rpc.admin",   // another host, the same port
        "http://localhost:" + port + "/.holvane/rpc.admin",   // the same address by another name
        "https://127.0.0.1:" + port + "/.holvane/rpc.admin",  // another scheme
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        LoopbackServer first(
            answer("HTTP/1.1 307 Temporary Redirect\r\nlocation: " + target + "\r\ncontent-length: 0\r\n\r\n"));
        EXPECT_EQ(failure(signed_request(first.origin() + "/.holvane/rpc.admin")),
                  "error following redirect for url (" + first.origin() + "/.holvane/rpc.admin)");
        EXPECT_EQ(first.requests().size(), 1u);
    }
    // And another port of the same host, from a server on the same host.
    LoopbackServer first(answer("HTTP/1.1 308 Permanent Redirect\r\nlocation: " + other_port.origin() +
                                "/elsewhere\r\ncontent-length: 0\r\n\r\n"));
    EXPECT_EQ(failure(signed_request(first.origin() + "/.holvane/rpc.admin")),
              "error following redirect for url (" + first.origin() + "/.holvane/rpc.admin)");
    EXPECT_TRUE(other_port.requests().empty());
    EXPECT_TRUE(other_host.requests().empty());
}

// The same origin however the Location spells it: followed with the whole signed request.
TEST(HttpTransport, SameOriginRedirectsKeepTheWholeRequest) {
    LoopbackServer server([](LoopbackServer& server, Peer& peer) {
        std::string request = peer.read_request();
        server.record(request);
        if (request.starts_with("POST /done ")) return peer.write(ok_reply);
        const std::string port = std::to_string(server.port());
        const std::string locations[] = {"/done", "HTTP://127.0.0.1:" + port + "/done",
                                         "http://127.1:" + port + "/done", "//0x7f.0.0.1:" + port + "/done"};
        peer.write("HTTP/1.1 308 Permanent Redirect\r\nlocation: " + locations[(server.requests().size() - 1) / 2 % 4] +
                   "\r\ncontent-length: 0\r\n\r\n");
    });
    for (int i = 0; i < 4; ++i) EXPECT_EQ(send(signed_request(server.origin() + "/start")).body, "ok");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 8u);
    for (std::size_t i = 0; i < requests.size(); i += 2) {
        std::string first = requests[i], second = requests[i + 1];
        ASSERT_TRUE(first.starts_with("POST /start HTTP/1.1\r\n")) << first;
        EXPECT_EQ(second, "POST /done" + first.substr(first.find(" HTTP/1.1")));
    }
}

TEST(HttpTransport, HttpProxyGetsTheAbsoluteForm) {
    LoopbackServer proxy(answer(ok_reply));
    ProxyEnvironment proxies;
    proxies.http = "http://admin:s3cret@127.0.0.1:" + std::to_string(proxy.port());
    proxies.no_proxy = "localhost,other.invalid";
    EXPECT_EQ(send(signed_request("http://gateway.invalid:8080/.holvane/rpc.admin"), {5, 0}, proxies).body, "ok");
    ASSERT_EQ(proxy.requests().size(), 1u);
    std::string request = proxy.requests()[0];
    EXPECT_TRUE(
        request.starts_with("POST http://gateway.invalid:8080/.holvane/rpc.admin HTTP/1.1\r\n"
                            "host: gateway.invalid:8080\r\n"
                            "content-type: application/json\r\n"))
        << request;
    EXPECT_NE(request.find("\r\nproxy-authorization: Basic YWRtaW46czNjcmV0\r\ncontent-length: 58\r\n"),
              std::string::npos);
}

TEST(HttpTransport, NoProxyGoesDirect) {
    LoopbackServer origin(answer(ok_reply));
    std::uint16_t unused_port;
    {
        LoopbackServer closed(answer(""));
        unused_port = closed.port();
    }
    ProxyEnvironment proxies;
    proxies.all = "127.0.0.1:" + std::to_string(unused_port);
    std::string url = origin.origin() + "/.holvane/rpc.admin";
    EXPECT_EQ(failure(signed_request(url), {5, 0}, proxies), "error sending request for url (" + url + ")");
    proxies.no_proxy = "example.org, 127.0.0.0/8";
    EXPECT_EQ(send(signed_request(url), {5, 0}, proxies).body, "ok");
}

// A throwaway certificate authority, made by the openssl command for this run only.
class HttpsTransport : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        directory_ = std::filesystem::temp_directory_path() / ("admin-cli-tls-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
        {
            std::ofstream script(directory_ / "make.sh");
            script << R"(set -e
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1"; }
leaf() {
    key "$1.key"
    openssl req -new -key "$1.key" -subj "/CN=$1" -out "$1.csr"
    printf 'subjectAltName=%s\n' "$2" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile "$1.ext" -out "$1.pem"
}
key ca.key
openssl req -x509 -new -key ca.key -subj "/CN=Throwaway Test CA" -days 2 -out ca.pem
leaf good "DNS:localhost,IP:127.0.0.1"
leaf wrong "DNS:other.example"
)";
        }
        std::string command = "cd '" + directory_.string() + "' && bash make.sh >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        good_ = server_context("good");
        wrong_ = server_context("wrong");
    }
    static void TearDownTestSuite() {
        SSL_CTX_free(good_);
        SSL_CTX_free(wrong_);
        std::filesystem::remove_all(directory_);
    }
    void SetUp() override {
        ::setenv("SSL_CERT_FILE", (directory_ / "ca.pem").c_str(), 1);
        ::unsetenv("SSL_CERT_DIR");
    }
    void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }

    static SSL_CTX* server_context(const std::string& name) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(context, (directory_ / (name + ".pem")).c_str());
        SSL_CTX_use_PrivateKey_file(context, (directory_ / (name + ".key")).c_str(), SSL_FILETYPE_PEM);
        return context;
    }

    static inline std::filesystem::path directory_;
    static inline SSL_CTX* good_ = nullptr;
    static inline SSL_CTX* wrong_ = nullptr;
};

TEST_F(HttpsTransport, VerifiesHostNamesAndAddresses) {
    LoopbackServer server(answer(ok_reply), good_);
    for (const char* host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(send(signed_request(server.origin(host) + "/.holvane/rpc.admin")).body, "ok");
    }
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(server.requests()[0].starts_with("POST /.holvane/rpc.admin HTTP/1.1\r\nhost: localhost:"));
}

TEST_F(HttpsTransport, RefusesUntrustedOrMismatchedCertificates) {
    LoopbackServer mismatched(answer(ok_reply), wrong_);
    std::string url = mismatched.origin("localhost") + "/.holvane/rpc.admin";
    EXPECT_EQ(failure(signed_request(url)), "error sending request for url (" + url + ")");

    LoopbackServer good(answer(ok_reply), good_);
    ::unsetenv("SSL_CERT_FILE");  // the system's authorities do not know the throwaway one
    url = good.origin("localhost") + "/.holvane/rpc.admin";
    EXPECT_EQ(failure(signed_request(url)), "error sending request for url (" + url + ")");
    EXPECT_TRUE(mismatched.requests().empty());
    EXPECT_TRUE(good.requests().empty());
}

// OpenSSL's verdict is noted as its value, the certificate it judged beside it; a peer that does not
// speak TLS leaves the verdict accepted, as nothing was checked.
TEST_F(HttpsTransport, TracesOpenSslsVerdictAsAValue) {
    LoopbackServer good(answer(ok_reply), good_);
    LoopbackServer wrong(answer(ok_reply), wrong_);
    LoopbackServer plain([](LoopbackServer&, Peer& peer) { peer.write("HTTP/1.1 400 Bad Request\r\n\r\n"); });
    const std::string authority = (directory_ / "ca.pem").string();
    const std::string nothing = (directory_ / "absent.pem").string();
    struct Case {
        const char* name;
        const LoopbackServer& server;
        const char* host;
        std::string trust;
        long verify_result;
        const char* subject;  // of the certificate seen, or null when none came
    };
    const Case cases[] = {
        {"host name mismatch", wrong, "localhost", authority, X509_V_ERR_HOSTNAME_MISMATCH, "CN=wrong"},
        {"address mismatch", wrong, "127.0.0.1", authority, X509_V_ERR_IP_ADDRESS_MISMATCH, "CN=wrong"},
        {"untrusted issuer", good, "localhost", nothing, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, "CN=good"},
        {"not TLS", plain, "localhost", authority, X509_V_OK, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("SSL_CERT_FILE", c.trust.c_str(), 1);
        const std::string url = "https://" + std::string{c.host} + ":" + std::to_string(c.server.port()) + "/";
        const TransportTrace trace = traced_failure(signed_request(url));
        EXPECT_EQ(trace.failed_step, TransportStep::Handshake);
        EXPECT_EQ(trace.verify_result, c.verify_result);
        EXPECT_EQ(trace.verify_failed(), c.verify_result != X509_V_OK);
        EXPECT_TRUE(trace.error) << "the handshake's own error is kept as well";
        if (c.verify_result != X509_V_OK)
            EXPECT_EQ(trace.reason,
                      std::string{"certificate verify failed: "} + X509_verify_cert_error_string(c.verify_result));
        else
            EXPECT_FALSE(trace.reason.starts_with("certificate verify failed")) << trace.reason;
        ASSERT_EQ(trace.certificate.has_value(), c.subject != nullptr);
        if (c.subject != nullptr) {
            EXPECT_EQ(trace.certificate->subject, c.subject);
            EXPECT_EQ(trace.certificate->issuer, "CN=Throwaway Test CA");
        }
    }
}

TEST_F(HttpsTransport, NeverFollowsARedirectToPlainHttp) {
    LoopbackServer plain(answer(ok_reply));
    LoopbackServer secure(
        answer("HTTP/1.1 307 Temporary Redirect\r\nlocation: " + plain.origin() + "/\r\ncontent-length: 0\r\n\r\n"),
        good_);
    std::string url = secure.origin("localhost") + "/.holvane/rpc.admin";
    EXPECT_EQ(failure(signed_request(url)), "error following redirect for url (" + url + ")");
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(HttpsTransport, TunnelsThroughAnHttpProxy) {
    SSL_CTX* origin_tls = good_;
    LoopbackServer proxy([origin_tls](LoopbackServer& server, Peer& peer) {
        server.record(peer.read_request());
        peer.write("HTTP/1.1 200 Connection established\r\n\r\n");
        if (!peer.start_tls(origin_tls)) return;
        server.record(peer.read_request());
        peer.write(ok_reply);
    });
    ProxyEnvironment proxies;
    proxies.https = "http://127.0.0.1:" + std::to_string(proxy.port());
    proxies.http = "http://127.0.0.1:1";  // for http URLs only
    EXPECT_EQ(send(signed_request("https://localhost:8443/.holvane/rpc.admin"), {5, 0}, proxies).body, "ok");
    auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "CONNECT localhost:8443 HTTP/1.1\r\nhost: localhost:8443\r\n\r\n");
    EXPECT_TRUE(requests[1].starts_with("POST /.holvane/rpc.admin HTTP/1.1\r\nhost: localhost:8443\r\n"));
}

}  // namespace
}  // namespace admin_cli
