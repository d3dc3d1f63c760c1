#include "core/error.hpp"
#include "rpc/admin_api.hpp"
#include "rpc/rpc_client.hpp"
#include "http/status_reason.hpp"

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
    HttpResponse reply{200, R"({"jsonrpc":"2.0","id":1,"result":null})"};
};

class FakeTransport : public HttpTransport {
  public:
    explicit FakeTransport(Exchange& exchange) : exchange_(exchange) {}
    HttpResponse send(const HttpRequest& request) override {
        exchange_.sent.push_back(request);
        return exchange_.reply;
    }

  private:
    Exchange& exchange_;
};

void fake_sign(HttpRequest& request) {
    request.add_header("signature", "sig=:fake:");
}

RpcClient make_client(Exchange& exchange, SignRequest sign = fake_sign, std::string base = "http://gw:8080") {
    return RpcClient(std::move(base), std::make_unique<FakeTransport>(exchange), std::move(sign));
}

TEST(RpcClient, SendsEachAdminMethodWithItsExactBody) {
    struct Case {
        std::function<void(AdminApi&)> call;
        const char* result;
        const char* body;
    };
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
        {[](AdminApi& api) {
             api.issue_app_token("bob", {"app-b", "app-a"}, 30);
         },
         R"({"token":"t","exp":1})",
         R"("admin.user.issue_app_token","params":{"apps":["app-b","app-a"],"exp":2592000,"user":"bob"}})"},
        {[](AdminApi& api) { api.issue_app_token("bob", {"a,b"}, std::nullopt); }, R"({"token":"t","exp":1})",
         R"("admin.user.issue_app_token","params":{"apps":["a,b"],"exp":null,"user":"bob"}})"},
    };
    for (const auto& c : cases) {
        Exchange exchange;
        exchange.reply.body = std::string(R"({"jsonrpc":"2.0","id":1,"result":)") + c.result + "}";
        auto client = make_client(exchange);
        AdminApi api{client};
        c.call(api);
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
    client.call("admin.test", json::object());
    exchange.reply.body = R"({"jsonrpc":"2.0","id":2,"result":{}})";  // a second reply names its request
    client.call("admin.test", json::object());
    ASSERT_EQ(exchange.sent.size(), 2u);
    EXPECT_EQ(exchange.sent[0].body, R"({"jsonrpc":"2.0","id":1,"method":"admin.test","params":{}})");
    EXPECT_EQ(exchange.sent[0].body.size(), 58u);
    // named in the transport's log record
    EXPECT_EQ(exchange.sent[0].log_fields,
              (std::vector<std::pair<std::string, std::string>>{{"rpc_method", "admin.test"}}));
    EXPECT_EQ(exchange.sent[1].body, R"({"jsonrpc":"2.0","id":2,"method":"admin.test","params":{}})");

    EXPECT_EQ(following_request_id(1), 2u);
    EXPECT_EQ(following_request_id(std::numeric_limits<std::uint64_t>::max()), 1u);
}

TEST(RpcClient, NestedParamsAreSortedAndLargeBodiesStayWhole) {
    Exchange exchange;
    auto client = make_client(exchange, {});
    std::string long_text(5000, 'x');
    client.call("other", json{{"b", {{"z", 1}, {"a", "é\n"}}}, {"a", long_text}});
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
        Headers expected{{"content-type", "application/json"}, {"accept", "application/json"}};
        if (c.signed_request) expected.emplace_back("signature", "sig=:fake:");
        EXPECT_EQ(exchange.sent[0].headers, expected) << c.method;
    }
}

TEST(RpcClient, RefusesBeforeSending) {
    Exchange exchange;
    auto unsigned_client = make_client(exchange, {});
    EXPECT_EQ(failure_of([&] { unsigned_client.call("admin.test", json::object()); }),
              R"(Failed("Admin authentication is not configured"))");
    EXPECT_EQ(failure_of([&] { unsigned_client.call("admin.user.list", nullptr); }),
              R"(Failed("Admin authentication is not configured"))");
    auto no_signer = RpcClient("http://gw", std::make_unique<FakeTransport>(exchange), SignRequest{});
    EXPECT_EQ(failure_of([&] { no_signer.call("admin.test", json::object()); }),
              R"(Failed("Admin authentication is not configured"))");

    // The URL is checked before the signer is asked for, with or without one.
    std::vector<SignRequest> signs;
    signs.emplace_back();
    signs.emplace_back([](HttpRequest&) { throw CoreError::failed("signed"); });
    for (SignRequest& sign : signs) {
        auto bad_url = make_client(exchange, std::move(sign), "gateway.test");
        EXPECT_EQ(failure_of([&] { bad_url.call("admin.test", json::object()); }),
                  R"(Failed("builder error: relative URL without a base"))");
    }

    auto client = make_client(exchange, [](HttpRequest&) { throw CoreError::failed("signing refused"); });
    EXPECT_EQ(failure_of([&] { client.call("admin.test", json::object()); }), R"(Failed("signing refused"))");
    EXPECT_EQ(failure_of([&] {
                  client.call("admin.test", json{{"user", "bad\xff"}});
              }).substr(0, 13),
              "InvalidData(\"");

    AdminApi api{client};
    EXPECT_EQ(failure_of([&] { api.issue_app_token("bob", {"a"}, 213503982334602ULL); }),
              R"(Failed("Expiration time of 213503982334602 days is too large"))");
    EXPECT_EQ(expiration_seconds(213503982334601ULL), 18446744073709526400ULL);
    EXPECT_TRUE(exchange.sent.empty());
}

TEST(RpcClient, ReportsEveryReplyFailure) {
    struct Case {
        unsigned status;
        std::string body;
        const char* report;
    };
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    const Case cases[] = {
        {204, "", R"(Failed("Unexpected response status: 204 No Content"))"},
        {201, R"({"jsonrpc":"2.0","id":1,"result":null})", R"(Failed("Unexpected response status: 201 Created"))"},
        {401, "", R"(Failed("Unexpected response status: 401 Unauthorized"))"},
        {500, "", R"(Failed("Unexpected response status: 500 Internal Server Error"))"},
        {599, "", R"(Failed("Unexpected response status: 599 <unknown status code>"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found"}})",
         R"(Failed("RPC Error -32601: Method not found"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000}})", R"(Failed("RPC Error -32000"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":null,"data":1}})",
         R"(Failed("RPC Error -32000"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":[32767,"max"]})", R"(Failed("RPC Error 32767: max"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":[-32768,null]})", R"(Failed("RPC Error -32768"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":70000,"message":"x"}})",
         R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32769}})", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":1.0}})", R"(Failed("error decoding response body"))"},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":5}})",
         R"(Failed("error decoding response body"))"},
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
        EXPECT_EQ(failure_of([&] { client.call("admin.user.list", nullptr); }), c.report) << c.body.substr(0, 80);
    }
}

TEST(RpcClient, AcceptsResultRepliesLoosely) {
    struct Case {
        std::string body;
        json result;
    };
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

TEST(RpcClient, ResultDecodeFailuresAreInvalidData) {
    Exchange exchange;
    exchange.reply.body = R"({"jsonrpc":"2.0","id":1,"result":{}})";
    auto client = make_client(exchange);
    AdminApi api{client};
    EXPECT_EQ(failure_of([&] { api.create_group("g"); }), R"(InvalidData("result: expected null, found object"))");
    exchange.reply.body = R"({"jsonrpc":"2.0","id":2,"result":null})";
    EXPECT_EQ(failure_of([&] { api.test(); }),
              R"(InvalidData("result: expected an object or an empty array, found null"))");
}

// Answers each call with the next of its replies and counts the connections it was told to drop.
class ScriptedTransport : public HttpTransport {
  public:
    ScriptedTransport(std::vector<HttpResponse> replies, int& drops) : replies_(std::move(replies)), drops_(drops) {}
    HttpResponse send(const HttpRequest&) override { return replies_.at(next_++); }
    void drop_connection() override { ++drops_; }

  private:
    std::vector<HttpResponse> replies_;
    std::size_t next_ = 0;
    int& drops_;
};

enum class Fate { Answered, Failed, Unknown };

// How a call ended, as a run of changes tells it apart.
Fate fate_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const RequestOutcomeUnknown&) {
        return Fate::Unknown;
    } catch (const CoreError&) {
        return Fate::Failed;
    }
    return Fate::Answered;
}

// Only a refusal the gateway stated fails a call; a reply that cannot tell what became of the
// request leaves it unknown, and its connection is not used again.
TEST(RpcClient, OnlyAStatedRefusalFailsACall) {
    struct Case {
        unsigned status;
        std::string body;
        Fate fate;
        int drops;
    };
    const Case cases[] = {
        {200, R"({"jsonrpc":"2.0","id":1,"result":null})", Fate::Answered, 0},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000}})", Fate::Failed, 0},
        {401, "", Fate::Failed, 0},
        {503, "", Fate::Failed, 0},
        {201, "", Fate::Unknown, 0},
        {204, "", Fate::Unknown, 0},
        {200, "<html>", Fate::Unknown, 1},
        {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":70000}})", Fate::Unknown, 1},
        {200, R"({"jsonrpc":"2.0","id":1,"result":{}})", Fate::Unknown, 0},  // not the null asked for
    };
    for (const auto& c : cases) {
        int drops = 0;
        RpcClient client("http://gw",
                         std::make_unique<ScriptedTransport>(std::vector<HttpResponse>{{c.status, c.body}}, drops),
                         fake_sign);
        AdminApi api{client};
        EXPECT_EQ(fate_of([&] { api.create_group("g"); }), c.fate) << c.status << " " << c.body;
        EXPECT_EQ(drops, c.drops) << c.body;
    }
}

// The first reply of a client may carry any id (see AcceptsResultRepliesLoosely); from the
// second call on, one with another id is taken for no reply at all.
TEST(RpcClient, FromTheSecondCallOnRepliesMustCarryTheirRequestsId) {
    const auto reply = [](const std::string& id, const std::string& payload = R"("result":null)") {
        return HttpResponse{200, R"({"jsonrpc":"2.0","id":)" + id + "," + payload + "}"};
    };
    struct Case {
        HttpResponse second;
        Fate fate;
    };
    const Case cases[] = {
        {reply("2"), Fate::Answered},
        {reply("2", R"("error":{"code":-32000})"), Fate::Failed},
        {reply("1"), Fate::Unknown},
        {reply("3"), Fate::Unknown},
        {reply("\"2\""), Fate::Unknown},
        {reply("null"), Fate::Unknown},
        {reply("-2"), Fate::Unknown},
        {reply("2.0"), Fate::Unknown},
        {reply("1", R"("error":{"code":-32000})"), Fate::Unknown},
        {HttpResponse{200, R"(["2.0",1,null])"}, Fate::Unknown},
    };
    for (const auto& c : cases) {
        int drops = 0;
        RpcClient client("http://gw",
                         std::make_unique<ScriptedTransport>(std::vector<HttpResponse>{reply("7"), c.second}, drops),
                         fake_sign);
        EXPECT_EQ(fate_of([&] { client.call("admin.test", json::object()); }), Fate::Answered);
        EXPECT_EQ(fate_of([&] { client.call("admin.test", json::object()); }), c.fate) << c.second.body;
        EXPECT_EQ(drops, c.fate == Fate::Unknown ? 1 : 0) << c.second.body;
    }
}

std::string nested(std::size_t levels, const std::string& inner) {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

// The envelope object counts as one level: 128 arrays inside it make 129 open containers, the
// most a reply may have, and a value inside the 129th is one level too deep.
TEST(RpcClient, NestingCapIsExact) {
    struct Case {
        std::string result;
        bool accepted;
    };
    const Case cases[] = {
        {nested(128, ""), true},   {nested(127, "1"), true},
        {nested(127, "{}"), true}, {nested(127, R"({"a":1})"), false},
        {nested(128, "1"), false}, {nested(129, ""), false},
    };
    for (const auto& c : cases) {
        Exchange exchange;
        exchange.reply.body = R"({"jsonrpc":"2.0","id":1,"result":)" + c.result + "}";
        auto client = make_client(exchange);
        if (c.accepted) {
            EXPECT_EQ(client.call("admin.user.list", nullptr), json::parse(c.result)) << c.result.size();
        } else {
            EXPECT_EQ(failure_of([&] { client.call("admin.user.list", nullptr); }),
                      R"(Failed("error decoding response body"))")
                << c.result.size();
        }
    }
}

// Records are decoded while the reply is read; what a reader of the whole value would decide
// must not change: a later member of the same name wins, a malformed body or envelope is
// reported before a malformed result, and a result is checked only when the envelope holds.
TEST(RpcClient, StreamedResultsDecideAsWholeValuesWould) {
    const std::string user = R"({"login":"a","active":1,"kind":"reg","created":0,"last_login":0,"groups":["g"]})";
    const std::string reply = R"({"jsonrpc":"2.0","id":1,"result":)";
    struct Case {
        std::string body;
        const char* outcome;  // the users' logins joined with ",", or the failure report
    };
    const Case cases[] = {
        {reply + "[" + user + "," + user + "]}", "a,a"},
        {R"(["2.0",null,[)" + user + "]]", "a"},
        {R"({"result":[)" + user + R"(],"id":1,"jsonrpc":"x"})", "a"},
        {reply + R"([{"login":5,"login":"b","active":1,"kind":"reg","created":0,"last_login":0,"groups":[]}]})", "b"},
        {reply + R"([{"login":"b","active":1,"kind":"reg","created":0,"last_login":0,"groups":[],"groups":[1]}]})",
         R"(InvalidData("result[0].groups[0]: expected a string, found number"))"},
        {reply +
             R"([{"login":"b","active":1,"kind":"reg","created":0,"last_login":[1,2],"last_login":[1],"groups":[]}]})",
         R"(InvalidData("result[0].last_login: expected [seconds, nanoseconds] with exactly two elements"))"},
        {reply + R"([1],"result":[]})", ""},
        {reply + R"([]})", ""},
        {reply + "[" + user + R"(,{"login":1}]})", R"(InvalidData("result[1]: missing field `active`"))"},
        {reply + "[" + user + R"(,{"login":1,"active":1,"kind":"reg","created":0,"last_login":0,"groups":[]},7]})",
         R"(InvalidData("result[1].login: expected a string, found number"))"},
        {reply + R"([7,{"login":1}]})", R"(InvalidData("result[0]: expected an object or an array, found number"))"},
        {reply + R"([["a",1,"reg",0,0,[],{"x":[1]}]]})",
         R"(InvalidData("result[0]: expected an array of 6 fields, found 7 elements"))"},
        {reply + R"([["a",1,"reg",0,{"x":[1]},[[]]]]})",
         R"(InvalidData("result[0].last_login: expected a time stamp, found object"))"},
        {reply + R"([["a",1,"reg",0,0,["x",[1],2]]]})",
         R"(InvalidData("result[0].groups[1]: expected a string, found array"))"},
        {reply + R"([["a",1,"reg",[[0],{}],0,[]]]})",
         R"(InvalidData("result[0].created: expected [seconds, nanoseconds] as two non-negative integers"))"},
        {reply + R"({"a":[1]}})", R"(InvalidData("result: expected an array, found object"))"},
        {reply + R"(5,"error":{"code":1}})", R"(InvalidData("result: expected an array, found number"))"},
        {reply + "[1]} x", R"(Failed("error decoding response body"))"},
        {reply + R"([1],"jsonrpc":2})", R"(Failed("error decoding response body"))"},
        {R"(["2.0",1,[1],4])", R"(Failed("error decoding response body"))"},
        {R"({"jsonrpc":"2.0","id":1,"error":{"code":5,"message":"m"},"unused":[1]})", R"(Failed("RPC Error 5: m"))"},
        {R"({"jsonrpc":"2.0","id":1,"error":{"code":5,"message":"m"},"error":{"code":6}})", R"(Failed("RPC Error 6"))"},
    };
    for (const auto& c : cases) {
        Exchange exchange;
        exchange.reply.body = c.body;
        auto client = make_client(exchange);
        AdminApi api{client};
        std::string logins;
        std::string outcome = failure_of([&] {
            for (const auto& listed : api.list_users()) logins += (logins.empty() ? "" : ",") + listed.login;
        });
        EXPECT_EQ(outcome == "no error" ? logins : outcome, c.outcome) << c.body;
    }
}

TEST(RpcClient, LongListsKeepEveryRecordInOrder) {
    std::string body = R"({"jsonrpc":"2.0","id":1,"result":[)";
    for (int i = 0; i < 20000; ++i) {
        if (i > 0) body += ',';
        body += R"({"login":"u)" + std::to_string(i) + R"(","active":1,"kind":"svc","created":[)" + std::to_string(i) +
                R"(,0],"last_login":"1970-01-01T00:00:00Z","groups":[]})";
    }
    body += "]}";
    Exchange exchange;
    exchange.reply.body = body;
    auto client = make_client(exchange);
    AdminApi api{client};
    auto users = api.list_users();
    ASSERT_EQ(users.size(), 20000u);
    for (std::size_t i = 0; i < users.size(); i += 4999) {
        EXPECT_EQ(users[i], (UserInfo{"u" + std::to_string(i), 1, UserKind::Svc, {i, 0}, {0, 0}, {}}));
    }
}

TEST(StatusReason, KnownAndUnknownCodes) {
    EXPECT_EQ(status_reason(200), "OK");
    EXPECT_EQ(status_reason(404), "Not Found");
    EXPECT_EQ(status_reason(511), "Network Authentication Required");
    for (unsigned code : {0u, 99u, 199u, 299u, 306u, 420u, 509u, 600u, 1000u})
        EXPECT_EQ(status_reason(code), "<unknown status code>") << code;
}

}  // namespace
}  // namespace admin_cli
