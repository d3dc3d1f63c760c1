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

class CoreError;

// How a change ended: the gateway said it was made, said it was not (or it was never sent), or
// the request went out and no reply that tells came.
enum class ChangeFate { Done, Failed, Unknown };

// Told of every call that changes the gateway, with its params without secrets: never a
// password; for an issued token, once done, "token_sha256" (the first 8 hex digits of the
// token's SHA-256) beside the apps and the expiry. May be told from several threads at once.
class ChangeObserver {
  public:
    virtual ~ChangeObserver() = default;
    // Before the request is sent. Throwing refuses the call: nothing is sent. What it returns
    // is handed back to after_change, to pair the two.
    virtual std::uint64_t before_change(std::string_view method, const nlohmann::json& params) = 0;
    // Once the call's fate is known; `failure` is set for Failed and Unknown.
    virtual void after_change(std::uint64_t change, std::string_view method, const nlohmann::json& params,
                              ChangeFate fate, const CoreError* failure) noexcept = 0;
};

class AdminApi {
  public:
    explicit AdminApi(RpcClient& client) : client_(&client) {}

    RpcClient& client() { return *client_; }

    // Every change made through this API (and its copies) is told to `observer`, which must
    // outlive them; null tells no one.
    void observe_changes(ChangeObserver* observer) { observer_ = observer; }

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
    // A call that changes the gateway, told to the observer with `shown` as its params.
    template <class Result>
    Result change(std::string_view method, nlohmann::json params, nlohmann::json shown);

    RpcClient* client_;
    ChangeObserver* observer_ = nullptr;
};

// Days of token lifetime as seconds, refused when the product overflows 64 bits.
std::uint64_t expiration_seconds(std::uint64_t days);

}  // namespace admin_cli
