#pragma once
// The admin methods of the gateway: one member per command, each one call with its params and
// its decoded result.

#include "core/secret.hpp"
#include "rpc/records.hpp"
#include "rpc/rpc_client.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

class AdminApi {
  public:
    explicit AdminApi(RpcClient& client) : client_(&client) {}

    RpcClient& client() { return *client_; }

    // The same API, with every setting of this one, over another connection's client.
    AdminApi on_client(RpcClient& other) const {
        AdminApi copy = *this;
        copy.client_ = &other;
        return copy;
    }

    Empty test();
    std::vector<AdminAppView> list_apps();
    std::vector<GroupInfo> list_groups();
    void create_group(const std::string& group);
    void delete_group(const std::string& group);
    void add_user_to_group(const std::string& group, const std::string& user);
    void remove_user_from_group(const std::string& group, const std::string& user);
    std::vector<UserInfo> list_users();
    // An empty password creates a service account.
    void create_user(const std::string& user, const SecretString& password);
    void delete_user(const std::string& user);
    void set_password(const std::string& user, const SecretString& password);
    void invalidate(const std::string& user);
    // `apps` are sent in the given order; `exp_days` becomes seconds, or null when absent.
    // Throws CoreError::failed before sending when the seconds do not fit into 64 bits.
    TokenInfo issue_app_token(const std::string& user, const std::vector<std::string>& apps,
                              std::optional<std::uint64_t> exp_days);

  private:
    // One call, its result decoded while the reply is read.
    template <class Result>
    Result call(std::string_view method, nlohmann::json params);

    RpcClient* client_;
};

// Days of token lifetime as seconds, refused when the product overflows 64 bits.
std::uint64_t expiration_seconds(std::uint64_t days);

}  // namespace admin_cli
