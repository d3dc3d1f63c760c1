/*
 * Turns gateway commands into a method name and JSON params, sends them through the RPC client and
 * decodes the reply into a record. The test and list commands go straight to call(), while those
 * that alter the gateway pass through change(), which wraps call() and reports to the observer
 * before and after it. The observer gets a params object of its own, so passwords and tokens stay
 * out of what it sees. Failures are sorted by whether the gateway may have acted.
 */
#include "rpc/admin_api.hpp"

#include "core/error.hpp"
#include "rpc/record_decode.hpp"

#include <openssl/evp.h>

#include <limits>
#include <type_traits>

namespace admin_cli {
namespace {

using nlohmann::json;

constexpr std::uint64_t kSecondsPerDay = 86400;

json user_params(const std::string& user) {
    return json{{"user", user}};
}

json group_params(const std::string& group) {
    return json{{"group", group}};
}

json membership_params(const std::string& group, const std::string& user) {
    return json{{"group", group}, {"user", user}};
}

// The password is copied straight into its final place in the params, so the only copy the
// call makes is the one it wipes afterwards.
json password_params(const std::string& user, const SecretString& password) {
    json params = user_params(user);
    json& slot = params["password"] = json::string_t{};
    slot.get_ref<std::string&>().assign(password.view());
    return params;
}

// Enough of the token's hash to match it against a leaked token, too little to stand for it.
std::string token_hash_prefix(std::string_view token) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // A failed digest gives an empty string, and the size check keeps the loop below within the
    // bytes written.
    if (EVP_Digest(token.data(), token.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size < 4) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < 4; ++i) {
        // High half first, so byte 0x3f gives 3f.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xf];
    }
    return hex;
}

}  // namespace

template <class Result>
Result AdminApi::change(std::string_view method, nlohmann::json params, nlohmann::json shown) {
    if (observer_ == nullptr) return call<Result>(method, std::move(params));
    // Outside the try, so an observer that throws here stops the call and gets no after_change for
    // it.
    const std::uint64_t change = observer_->before_change(method, shown);
    try {
        Result result = call<Result>(method, std::move(params));
        // Added after the reply, so before_change sees no such key. Only the hash prefix goes into
        // the shown params, not the token.
        if constexpr (std::is_same_v<Result, TokenInfo>) shown["token_sha256"] = token_hash_prefix(result.token);
        observer_->after_change(change, method, shown, ChangeFate::Done, nullptr);
        return result;
    } catch (const RequestOutcomeUnknown& error) {
        // This handler has to come before the CoreError one, which would also catch this error and
        // report it as Failed. after_change is noexcept, so the rethrow passes on the same error.
        observer_->after_change(change, method, shown, ChangeFate::Unknown, &error);
        throw;
    } catch (const CoreError& error) {
        observer_->after_change(change, method, shown, ChangeFate::Failed, &error);
        throw;
    }
}

template <class Result>
Result AdminApi::call(std::string_view method, nlohmann::json params) {
    // Set once client_->call has returned: an error thrown by the client leaves it false and
    // passes unchanged, while one raised later by decoding becomes RequestOutcomeUnknown.
    bool answered = false;
    try {
        return decode_result<Result>([&](JsonEvents& result) {
            client_->call(method, std::move(params), result);
            answered = true;
        });
    } catch (const CoreError& error) {
        // The gateway answered with a result, so it may have acted, but not with one of the
        // shape asked for: what it did cannot be told.
        if (answered) throw RequestOutcomeUnknown(error);
        throw;
    }
}

std::uint64_t expiration_seconds(std::uint64_t days) {
    // Dividing the limit avoids the very overflow being tested for: 213503982334601 days still
    // fit, one more is refused.
    if (days > std::numeric_limits<std::uint64_t>::max() / kSecondsPerDay)
        throw CoreError::failed("Expiration time of " + std::to_string(days) + " days is too large");
    return days * kSecondsPerDay;
}

Empty AdminApi::test() {
    return call<Empty>("admin.test", json::object());
}

std::vector<AdminAppView> AdminApi::list_apps() {
    return call<std::vector<AdminAppView>>("admin.app.list", nullptr);
}

std::vector<GroupInfo> AdminApi::list_groups() {
    return call<std::vector<GroupInfo>>("admin.group.list", nullptr);
}

void AdminApi::create_group(const std::string& group) {
    // Nothing here is secret, so the sent and the shown params are equal.
    change<NoResult>("admin.group.create", group_params(group), group_params(group));
}

void AdminApi::delete_group(const std::string& group) {
    change<NoResult>("admin.group.delete", group_params(group), group_params(group));
}

void AdminApi::add_user_to_group(const std::string& group, const std::string& user) {
    change<NoResult>("admin.group.add_user", membership_params(group, user), membership_params(group, user));
}

void AdminApi::remove_user_from_group(const std::string& group, const std::string& user) {
    change<NoResult>("admin.group.remove_user", membership_params(group, user), membership_params(group, user));
}

std::vector<UserInfo> AdminApi::list_users() {
    return call<std::vector<UserInfo>>("admin.user.list", nullptr);
}

void AdminApi::create_user(const std::string& user, const SecretString& password) {
    // Whether a password was set says which kind of account was made; the password is never told.
    json shown = user_params(user);
    shown["service"] = password.view().empty();
    // An empty password is still sent, as an empty string rather than a missing field.
    change<NoResult>("admin.user.create", password_params(user, password), std::move(shown));
}

void AdminApi::delete_user(const std::string& user) {
    change<NoResult>("admin.user.delete", user_params(user), user_params(user));
}

void AdminApi::set_password(const std::string& user, const SecretString& password) {
    change<NoResult>("admin.user.set_password", password_params(user, password), user_params(user));
}

void AdminApi::invalidate(const std::string& user) {
    change<NoResult>("admin.invalidate", user_params(user), user_params(user));
}

TokenInfo AdminApi::issue_app_token(const std::string& user, const std::vector<std::string>& apps,
                                    std::optional<std::uint64_t> exp_days) {
    json params = user_params(user);
    params["apps"] = apps;
    // An overflow throws here, before change runs, so the observer hears nothing of it. Zero days
    // are sent as 0, an absent value as null.
    params["exp"] = exp_days ? json(expiration_seconds(*exp_days)) : json(nullptr);
    json shown = params;
    return change<TokenInfo>("admin.user.issue_app_token", std::move(params), std::move(shown));
}

}  // namespace admin_cli
