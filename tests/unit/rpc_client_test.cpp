/*
 * Exercises RpcClient and AdminApi without a network, by comparing the exact requests they produce
 * and the failure text they report. The RpcClient tests build an Exchange, and the client made
 * from it holds a FakeTransport that appends each request to that Exchange and answers with its
 * scripted reply. AdminApi sits on top: it turns a typed call into a method name and params, then
 * decodes the result. Ids start at 1 in a new client, so tests that compare whole bodies need a
 * fresh one. The Exchange has to outlive the client that refers to it.
 */
#include "core/error.hpp"
#include "rpc/admin_api.hpp"
#include "rpc/rpc_client.hpp"
#include "rpc/status_reason.hpp"

#include "failure_report.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace admin_cli {
namespace {

using nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Records what would go on the wire and answers with a scripted response.
struct Exchange {
    std::vector<HttpRequest> sent;
    // The default is a successful reply with a null result, enough for tests that look only at the
    // request.
    HttpResponse reply{200, R"({"jsonrpc":"2.0","id":1,"result":null})"};
};

// The client takes ownership of its transport, so requests are recorded in an Exchange that the
// test still holds.
class FakeTransport : public HttpTransport {
public:
    explicit FakeTransport(Exchange& exchange) : exchange_(exchange) {}
    HttpResponse send(const HttpRequest& request) override {
        exchange_.sent.push_back(request);
        // The reply is read at send time, so a test can change exchange.reply between two calls on
        // the same client.
        return exchange_.reply;
    }

private:
    Exchange& exchange_;
};

// The fixed header value shows whether a request was signed and where the signature lands among
// the headers.
void fake_sign(HttpRequest& request) { request.add_header("signature", "sig=:fake:"); }

// Passing {} for sign gives an empty SignRequest. Calls to "admin." methods then fail before
// sending, while other methods still go out unsigned.
RpcClient make_client(Exchange& exchange, SignRequest sign = fake_sign, std::string base = "http://gw:8080") {
    return RpcClient(std::move(base), std::make_unique<FakeTransport>(exchange), std::move(sign));
}

// Params are compared as text, so key order counts: json objects keep their keys sorted, which
// puts "password" before "user". Array order is kept, as "app-b" before "app-a" shows. A lifetime
// in days goes out in seconds, 30 * 86400 = 2592000, and a missing one goes out as null.
TEST(RpcClient, SendsEachAdminMethodWithItsExactBody) {
    struct Case {
        std::function<void(AdminApi&)> call;
        // This has to be a shape the called method can decode, or the call would throw before its
        // request is compared.
        const char* result;
        const char* body;
    };
    // The text stops right after "method":, so each body supplies the name, the params and the
    // closing brace.
    const std::string envelope = R"({"jsonrpc":"2.0","id":1,"method":)";
    const Case cases[] = {
        {[](AdminApi& api) { api.test(); }, "{}", R"("admin.test","params":{}})"},
        {[](AdminApi& api) { api.list_apps(); }, "[]", R"("admin.app.list","params":null})"},
        {[](AdminApi& api) { api.list_groups(); }, "[]", R"("admin.group.list","params":null})"},
        {[](AdminApi& api) { api.create_group("ops"); }, "null", R"("admin.group.create","params":{"group":"ops"}})"},
        {[](AdminApi& api) { api.delete_group("ops"); }, "null", R"("admin.group.delete","params":{"group":"ops"}})"},
        {[](AdminApi& api) { api.add_user_to_group("ops", "bob"); }, "null",
         R"("admin.group.add_user","params":{"group":"ops","user":"bob"}})"},
        {[](AdminApi& api) { api.remove_user_from_group("ops", "bob"); }, "null",
         R"("admin.group.remove_user","params":{"group":"ops","user":"bob"}})"},
        {[](AdminApi& api) { api.list_users(); }, "[]", R"("admin.user.list","params":null})"},
        {[](AdminApi& api) { api.create_user("bob", SecretString{"pw\"1"}); }, "null",
         R"("admin.user.create","params":{"password":"pw\"1","user":"bob"}})"},
        {[](AdminApi& api) { api.create_user("svc1", SecretString{}); }, "null",
         R"("admin.user.create","params":{"password":"","user":"svc1"}})"},
        {[](AdminApi& api) { api.delete_user("bob"); }, "null", R"("admin.user.delete","params":{"user":"bob"}})"},
        {[](AdminApi& api) { api.set_password("jürgen", SecretString{"ß€"}); }, "null",
         R"("admin.user.set_password","params":{"password":"ß€","user":"jürgen"}})"},
        {[](AdminApi& api) { api.invalidate("bob"); }, "null", R"("admin.invalidate","params":{"user":"bob"}})"},
        {[](AdminApi& api) { api.issue_app_token("bob", {"app-b", "app-a"}, 30); }, R"({"token":"t","exp":1})",
         R"("admin.user.issue_app_token","params":{"apps":["app-b","app-a"],"exp":2592000,"user":"bob"}})"},
        {[](AdminApi& api) { api.issue_app_token("bob", {"a,b"}, std::nullopt); }, R"({"token":"t","exp":1})",
         R"("admin.user.issue_app_token","params":{"apps":["a,b"],"exp":null,"user":"bob"}})"},
    };
    for (const auto& c : cases) {
        // A new client for each case keeps the id at 1, which the shared envelope text expects.
        Exchange exchange;
        exchange.reply.body = std::string(R"({"jsonrpc":"2.0","id":1,"result":)") + c.result + "}";
        auto client = make_client(exchange);
        AdminApi api{client};
        c.call(api);
        // A fatal check, because the lines after it index sent[0].
        ASSERT_EQ(exchange.sent.size(), 1u);
        EXPECT_EQ(exchange.sent[0].body, envelope + c.body);
        EXPECT_EQ(exchange.sent[0].url, "http://gw:8080/.holvane/rpc.admin");
        EXPECT_EQ(exchange.sent[0].method, "POST");
    }
}

TEST(RpcClient, EnvelopeIsCompactAndIdsCount) {
    Exchange exchange;
    exchange.reply.body = R"({"jsonrpc":"2.0","id":1,"result":{}})";
    auto client = make_client(exchange);
    // Both calls get a reply with id 1 although the second request carries id 2; the client does
    // not compare the two.
    client.call("admin.test", json::object());
    client.call("admin.test", json::object());
    ASSERT_EQ(exchange.sent.size(), 2u);
    EXPECT_EQ(exchange.sent[0].body, R"({"jsonrpc":"2.0","id":1,"method":"admin.test","params":{}})");
    // 58 bytes leaves no room for a space after any colon or comma.
    EXPECT_EQ(exchange.sent[0].body.size(), 58u);
    EXPECT_EQ(exchange.sent[1].body, R"({"jsonrpc":"2.0","id":2,"method":"admin.test","params":{}})");

    EXPECT_EQ(following_request_id(1), 2u);
    // The largest id is followed by 1, so the counter skips 0 when it wraps.
    EXPECT_EQ(following_request_id(std::numeric_limits<std::uint64_t>::max()), 1u);
}

TEST(RpcClient, NestedParamsAreSortedAndLargeBodiesStayWhole) {
    Exchange exchange;
    // No signer is needed here, since "other" lacks the "admin." prefix.
    auto client = make_client(exchange, {});
    std::string long_text(5000, 'x');
    client.call("other", json{{"b", {{"z", 1}, {"a", "é\n"}}}, {"a", long_text}});
    // Inside the raw string, \n is a backslash and an n: the newline must be escaped on the wire,
    // while é stays as plain UTF-8. "a" comes before "b", and before "z" one level down, although
    // both were given the other way round.
    EXPECT_EQ(exchange.sent[0].body, R"({"jsonrpc":"2.0","id":1,"method":"other","params":{"a":")" + long_text +
                                         R"(","b":{"a":"é\n","z":1}}})");
}

TEST(RpcClient, PathSigningAndHeadersFollowTheMethodName) {
    struct Case {
        const char* base;
        const char* method;
        const char* url;
        bool signed_request;
    };
    // Only the exact, case-sensitive prefix "admin." selects the admin path and signing, so
    // "admin", "adminx.test" and "Admin.test" use the plain path. The base is joined as given: a
    // trailing slash is not removed and yields "//".
    const Case cases[] = {
        {"http://gw", "admin.test", "http://gw/.holvane/rpc.admin", true},
        {"http://gw/", "admin.test", "http://gw//.holvane/rpc.admin", true},
        {"https://gw:8443/base/path", "admin.test", "https://gw:8443/base/path/.holvane/rpc.admin", true},
        {"http://gw", "admin", "http://gw/.holvane/rpc", false},
        {"http://gw", "adminx.test", "http://gw/.holvane/rpc", false},
        {"http://gw", "Admin.test", "http://gw/.holvane/rpc", false},
        {"http://gw", "", "http://gw/.holvane/rpc", false},
    };
    for (const auto& c : cases) {
        Exchange exchange;
        auto client = make_client(exchange, fake_sign, c.base);
        client.call(c.method, nullptr);
        ASSERT_EQ(exchange.sent.size(), 1u);
        EXPECT_EQ(exchange.sent[0].url, c.url);
        // Headers is a vector, so this comparison fixes the order too: the signature comes after
        // the two content headers.
        Headers expected{{"content-type", "application/json"}, {"accept", "application/json"}};
        if (c.signed_request) expected.emplace_back("signature", "sig=:fake:");
        EXPECT_EQ(exchange.sent[0].headers, expected) << c.method;
    }
}

TEST(RpcClient, RefusesBeforeSending) {
    // All clients in this test share one Exchange, so the single check at the end covers every
    // refused call.
    Exchange exchange;
    auto unsigned_client = make_client(exchange, {});
    EXPECT_EQ(failure_of([&] { unsigned_client.call("admin.test", json::object()); }),
              R"(Failed("Admin authentication is not configured"))");
    EXPECT_EQ(failure_of([&] { unsigned_client.call("admin.user.list", nullptr); }),
              R"(Failed("Admin authentication is not configured"))");
    // An empty optional RequestSigner goes through a different constructor argument and must give
    // the same refusal as an empty SignRequest.
    auto no_signer = RpcClient("http://gw", std::make_unique<FakeTransport>(exchange), std::optional<RequestSigner>{});
    EXPECT_EQ(failure_of([&] { no_signer.call("admin.test", json::object()); }),
              R"(Failed("Admin authentication is not configured"))");

    // The URL is checked before the signer is asked for, with or without one.
    for (SignRequest sign : {SignRequest{}, SignRequest{[](HttpRequest&) { throw CoreError::failed("signed"); }}}) {
        // The URL message tells the order of checks: an empty signer asked first would report
        // missing authentication, and the throwing one would report "signed".
        auto bad_url = make_client(exchange, sign, "gateway.test");
        EXPECT_EQ(failure_of([&] { bad_url.call("admin.test", json::object()); }),
                  R"(Failed("builder error: relative URL without a base"))");
    }

    auto client = make_client(exchange, [](HttpRequest&) { throw CoreError::failed("signing refused"); });
    EXPECT_EQ(failure_of([&] { client.call("admin.test", json::object()); }), R"(Failed("signing refused"))");
    // This client's signer would throw "signing refused", so getting InvalidData shows that the
    // body is serialized before signing. The byte \xff is not valid UTF-8, which json refuses to
    // write out. Only the first 13 characters, up to the opening quote, are compared.
    EXPECT_EQ(failure_of([&] { client.call("admin.test", json{{"user", "bad\xff"}}); }).substr(0, 13),
              "InvalidData(\"");

    AdminApi api{client};
    // The range is checked before the client is called, otherwise "signing refused" would appear
    // instead.
    EXPECT_EQ(failure_of([&] { api.issue_app_token("bob", {"a"}, 213503982334602ULL); }),
              R"(Failed("Expiration time of 213503982334602 days is too large"))");
    // The largest number of days that fits: times 86400 it is 25215 below the 64-bit maximum, so
    // one more day would overflow.
    EXPECT_EQ(expiration_seconds(213503982334601ULL), 18446744073709526400ULL);
    EXPECT_TRUE(exchange.sent.empty());
}

TEST(RpcClient, ReportsEveryReplyFailure) {
    struct Case {
        unsigned status;
        // A std::string rather than a pointer, because one body contains a NUL byte and has to
        // keep what follows it.
        std::string body;
        const char* report;
    };
    // 200 nested arrays are refused, while the test of accepted replies passes 100, so the depth
    // limit lies between them.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    // The status is judged before the body: 201 fails even with a valid result. An error code must
    // be an integer in the signed 16-bit range, so -32768 and 32767 pass while -32769, 70000 and
    // 1.0 do not decode. An error may also be an array of code and message, and then both elements
    // are required. A null or missing message leaves just the code in the report.
    const Case cases[] = {
        {204, "", R"(Failed("Unexpected response status: 204 No Content"))"},
        {201, R"({"jsonrpc":"2.0","id":1,"result":null})", R"(Failed("Unexpected response status: 201 Created"))"},
        {401, "", R"(Failed("Unexpected response status: 401 Unauthorized"))"},
        {500, "", R"(Failed("Unexpected response status: 500 Internal Server Error"))"},
        {599, "", R"(Failed("Unexpected response status: 599 <unknown status code>"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found"}})",
         R"(Failed("RPC Error -32601: Method not found"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000}})", R"(Failed("RPC Error -32000"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":null,"data":1}})", R"(Failed("RPC Error -32000"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":[32767,"max"]})", R"(Failed("RPC Error 32767: max"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":[-32768,null]})", R"(Failed("RPC Error -32768"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":70000,"message":"x"}})",
         R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32769}})", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":1.0}})", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":5}})", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"message":"x"}})", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":[1]})", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":2,"id":1,"result":null})", R"(Failed("error decoding response body"))"},
        {200, R"({"id":1,"result":null})", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","result":null})", R"(Failed("error decoding response body"))"},
        {200, R"(["2.0",1])", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"result":null} x)", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"result":null}{})", R"(Failed("error decoding response body"))"},
        {200, std::string(R"({"jsonrpc":"2.0","id":1,"result":null})") + '\0' + "x",
         R"(Failed("error decoding response body"))"},
        {200, "", R"(Failed("error decoding response body"))"},
        {200, "null", R"(Failed("error decoding response body"))"},
        {200, "<html>", R"(Failed("error decoding response body"))"},
        {200, "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"\xff\"}", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"result":"\ud800"})", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"result":1e999})", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"result":)" + deep + "}", R"(Failed("error decoding response body"))"},
        {200, std::string(1'000'000, '['), R"(Failed("error decoding response body"))"},
    };
    for (const auto& c : cases) {
        Exchange exchange;
        exchange.reply = {c.status, c.body};
        auto client = make_client(exchange);
        // The body is cut to 80 characters because one case is a million brackets long.
        EXPECT_EQ(failure_of([&] { client.call("admin.user.list", nullptr); }), c.report) << c.body.substr(0, 80);
    }
}

TEST(RpcClient, AcceptsResultRepliesLoosely) {
    struct Case {
        std::string body;
        json result;
    };
    // The version text and the id are not matched against the request, unknown members are
    // ignored, and a result wins over an error beside it. A reply may also be an array of version,
    // id and result. An integer too large for 64 bits arrives as a double.
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":7,"result":null})", nullptr},
        {R"({"jsonrpc":"1.0","id":"x","result":[1],"extra":{}})", json::array({1})},
        {R"({"jsonrpc":"2.0","id":1,"result":{"a":1},"error":{"code":1}})", json{{"a", 1}}},
        {R"(["2.0",null,{"a":1}])", json{{"a", 1}}},
        {" \t\r\n{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":12345678901234567890123} \n", 1.2345678901234568e22},
        {R"({"jsonrpc":"2.0","id":1,"result":)" + std::string(100, '[') + std::string(100, ']') + "}",
         json::parse(std::string(100, '[') + std::string(100, ']'))},
    };
    for (const auto& c : cases) {
        Exchange exchange;
        exchange.reply.body = c.body;
        auto client = make_client(exchange);
        EXPECT_EQ(client.call("admin.user.list", nullptr), c.result) << c.body.substr(0, 80);
    }
}

// The envelope is valid in both replies, so the failure comes from AdminApi decoding the result
// and is InvalidData, not the Failed that a broken envelope gives.
TEST(RpcClient, ResultDecodeFailuresAreInvalidData) {
    Exchange exchange;
    exchange.reply.body = R"({"jsonrpc":"2.0","id":1,"result":{}})";
    auto client = make_client(exchange);
    AdminApi api{client};
    EXPECT_EQ(failure_of([&] { api.create_group("g"); }), R"(InvalidData("result: expected null, found object"))");
    exchange.reply.body = R"({"jsonrpc":"2.0","id":1,"result":null})";
    EXPECT_EQ(failure_of([&] { api.test(); }), R"(InvalidData("result: expected an object or an empty array, found null"))");
}

TEST(StatusReason, KnownAndUnknownCodes) {
    EXPECT_EQ(status_reason(200), "OK");
    EXPECT_EQ(status_reason(404), "Not Found");
    EXPECT_EQ(status_reason(511), "Network Authentication Required");
    // Codes outside the usual ranges, such as 0 and 1000, and unnamed codes within them, such as
    // 299 and 420, share one fallback text.
    for (unsigned code : {0u, 99u, 199u, 299u, 306u, 420u, 509u, 600u, 1000u})
        EXPECT_EQ(status_reason(code), "<unknown status code>") << code;
}

}  // namespace
}  // namespace admin_cli
