#include "core/error.hpp"
#include "rpc/admin_api.hpp"
#include "rpc/rpc_client.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace admin_cli {
namespace {

using nlohmann::json;

struct Wire {
    std::vector<std::string> bodies;
    HttpResponse reply{200, R"({"jsonrpc":"2.0","id":1,"result":null})"};
};

class WireTransport : public HttpTransport {
  public:
    explicit WireTransport(Wire& wire) : wire_(wire) {}
    HttpResponse send(const HttpRequest& request) override {
        wire_.bodies.push_back(request.body);
        return wire_.reply;
    }

  private:
    Wire& wire_;
};

void no_sign(HttpRequest&) {}

// What an observer is told, as one line per event.
struct Told : ChangeObserver {
    std::vector<std::string> events;
    bool refuse = false;
    std::uint64_t before_change(std::string_view method, const json& params) override {
        if (refuse) throw CoreError::failed("journal required");
        events.push_back("before " + std::string{method} + ' ' + params.dump());
        return events.size();
    }
    void after_change(std::uint64_t change, std::string_view method, const json& params, ChangeFate fate,
                      const CoreError* failure) noexcept override {
        events.push_back("after#" + std::to_string(change) + ' ' + std::string{method} + ' ' + params.dump() + ' ' +
                         (fate == ChangeFate::Done     ? "done"
                          : fate == ChangeFate::Failed ? "failed"
                                                       : "unknown") +
                         (failure != nullptr ? ' ' + std::string{kind_name(failure->kind())} : ""));
    }
};

// Each change is told before it is sent and after, with params that never hold the password;
// the token is told only as the first 8 hex digits of its SHA-256; reads are not told.
TEST(ChangeObserver, IsToldOfEveryChangeWithoutSecrets) {
    struct Case {
        std::function<void(AdminApi&)> call;
        const char* result;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {[](AdminApi& api) { api.list_users(); }, "[]", {}},
        {[](AdminApi& api) { api.test(); }, "{}", {}},
        {[](AdminApi& api) { api.create_group("ops"); },
         "null",
         {R"(before admin.group.create {"group":"ops"})", R"(after#1 admin.group.create {"group":"ops"} done)"}},
        {[](AdminApi& api) { api.create_user("bob", SecretString{"hunter2-secret"}); },
         "null",
         {R"(before admin.user.create {"service":false,"user":"bob"})",
          R"(after#1 admin.user.create {"service":false,"user":"bob"} done)"}},
        {[](AdminApi& api) { api.create_user("svc", SecretString{}); },
         "null",
         {R"(before admin.user.create {"service":true,"user":"svc"})",
          R"(after#1 admin.user.create {"service":true,"user":"svc"} done)"}},
        {[](AdminApi& api) { api.set_password("bob", SecretString{"hunter2-secret"}); },
         "null",
         {R"(before admin.user.set_password {"user":"bob"})",
          R"(after#1 admin.user.set_password {"user":"bob"} done)"}},
        {[](AdminApi& api) { api.issue_app_token("bob", {"wiki"}, 1); },
         R"({"token":"tok-secret-text","exp":5})",
         {R"(before admin.user.issue_app_token {"apps":["wiki"],"exp":86400,"user":"bob"})",
          // printf %s tok-secret-text | sha256sum
          R"(after#1 admin.user.issue_app_token {"apps":["wiki"],"exp":86400,"token_sha256":"08d9b608","user":"bob"} done)"}},
    };
    for (const auto& c : cases) {
        Wire wire;
        wire.reply.body = std::string(R"({"jsonrpc":"2.0","id":1,"result":)") + c.result + "}";
        RpcClient client{"http://gw", std::make_unique<WireTransport>(wire), no_sign};
        Told told;
        AdminApi api{client};
        api.observe_changes(&told);
        c.call(api);
        EXPECT_EQ(told.events, c.told);
        for (const auto& event : told.events) {
            EXPECT_EQ(event.find("secret"), std::string::npos) << event;
        }
    }
}

TEST(ChangeObserver, RefusalSendsNothingAndFailuresCarryTheirKind) {
    Wire wire;
    RpcClient client{"http://gw", std::make_unique<WireTransport>(wire), no_sign};
    Told told;
    AdminApi api{client};
    // A copy over another connection keeps the observer.
    RpcClient other{"http://gw", std::make_unique<WireTransport>(wire), no_sign};
    api.observe_changes(&told);
    AdminApi copy = api.on_client(other);

    told.refuse = true;
    EXPECT_THROW(copy.delete_user("bob"), CoreError);
    EXPECT_TRUE(wire.bodies.empty());

    told.refuse = false;
    wire.reply.body = R"({"jsonrpc":"2.0","id":1,"error":{"code":-32001,"message":"no such user"}})";
    EXPECT_THROW(copy.delete_user("bob"), CoreError);
    EXPECT_EQ(wire.bodies.size(), 1u);
    ASSERT_EQ(told.events.size(), 2u);
    EXPECT_EQ(told.events[1], R"(after#1 admin.user.delete {"user":"bob"} failed Failed)");
}

}  // namespace
}  // namespace admin_cli
