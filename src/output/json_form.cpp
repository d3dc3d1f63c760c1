#include "output/json_form.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "core/error.hpp"
#include "output/record_text.hpp"

namespace admin_cli {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;

// Scripts read --json, so a time stamp that cannot be written truthfully is an error rather
// than a wrapped or clamped number.
std::uint64_t total_nanoseconds(const Timestamp& stamp) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    if (stamp.seconds > (max - stamp.nanoseconds) / kNanosPerSecond) {
        throw CoreError::invalid_data("time stamp of " + std::to_string(stamp.seconds) +
                                      " seconds does not fit into 64-bit nanoseconds");
    }
    return stamp.seconds * kNanosPerSecond + stamp.nanoseconds;
}

Json to_json(const AdminAppView& app) {
    return Json{{"name", app.name},
                {"display_name", app.display_name},
                {"has_icon", app.has_icon},
                {"allow_tokens", app.allow_tokens},
                {"url", app.url},
                {"hosts", app.hosts},
                {"allow_groups", app.allow_groups},
                {"hidden", app.hidden}};
}

Json to_json(const GroupInfo& group) { return Json{{"name", group.name}, {"users", group.users}}; }

Json to_json(const UserInfo& user) {
    return Json{{"login", user.login},
                {"active", static_cast<unsigned>(user.active)},
                {"kind", user_kind_text(user.kind)},
                {"created", total_nanoseconds(user.created)},
                {"last_login", total_nanoseconds(user.last_login)},
                {"groups", user.groups}};
}

std::string pretty(const Json& value) {
    try {
        return value.dump(2, ' ', false, Json::error_handler_t::strict) + '\n';
    } catch (const Json::exception& error) {
        throw CoreError::invalid_data(error.what());
    }
}

template <typename Record>
std::string list_text(const std::vector<Record>& records) {
    Json array = Json::array();
    for (const auto& record : records) array.push_back(to_json(record));
    return pretty(array);
}

}  // namespace

std::string json_text(const std::vector<AdminAppView>& apps) { return list_text(apps); }
std::string json_text(const std::vector<GroupInfo>& groups) { return list_text(groups); }
std::string json_text(const std::vector<UserInfo>& users) { return list_text(users); }

std::string json_text(const TokenInfo& token) {
    return pretty(Json{{"token", token.token}, {"exp", token.exp}});
}

}  // namespace admin_cli
