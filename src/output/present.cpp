#include "output/present.hpp"

#include "core/error.hpp"
#include "output/json_form.hpp"
#include "output/record_text.hpp"
#include "output/table.hpp"
#include "output/time_text.hpp"

namespace admin_cli {
namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0) out += ',';
        out += items[index];
    }
    return out;
}

std::string yes_or_blank(bool flag) { return flag ? "Y" : ""; }

// A time stamp without a local date still deserves its row: the raw seconds are shown as
// "@<seconds>", the form `date -d` reads back.
std::string table_time(const Timestamp& stamp) {
    auto text = local_time_text(stamp.seconds);
    return text ? *std::move(text) : "@" + std::to_string(stamp.seconds);
}

}  // namespace

std::string present_nothing(bool json, bool silent) {
    if (silent) return {};
    return json ? "null\n" : "OK\n";
}

std::string present_apps(const std::vector<AdminAppView>& apps, bool json) {
    if (json) return json_text(apps);
    std::vector<TableRow> rows;
    rows.reserve(apps.size());
    for (const auto& app : apps) {
        rows.push_back({app.name, yes_or_blank(app.allow_tokens), app.url, joined(app.hosts),
                        joined(app.allow_groups), yes_or_blank(app.hidden)});
    }
    return render_table({"Name", "Tok", "Url", "Hosts", "Groups", "Hidden"}, rows);
}

std::string present_groups(const std::vector<GroupInfo>& groups, bool json) {
    if (json) return json_text(groups);
    std::vector<TableRow> rows;
    rows.reserve(groups.size());
    for (const auto& group : groups) rows.push_back({group.name, joined(group.users)});
    return render_table({"Group", "Users"}, rows);
}

std::string present_users(const std::vector<UserInfo>& users, bool json) {
    if (json) return json_text(users);
    std::vector<TableRow> rows;
    rows.reserve(users.size());
    for (const auto& user : users) {
        rows.push_back({user.login, yes_or_blank(user.active != 0), std::string{user_kind_text(user.kind)},
                        joined(user.groups), table_time(user.created), table_time(user.last_login)});
    }
    return render_table({"User", "Act", "Kind", "Groups", "Created", "Last Login"}, rows);
}

std::string present_token(const TokenInfo& token, bool json) {
    if (json) return json_text(token);
    const auto expires = local_time_text(token.exp);
    if (!expires) {
        throw CoreError::failed("Invalid expiration time: " + std::string{failure_reason(expires.error())});
    }
    const std::string rule(31, '-');
    return "Token\n" + rule + '\n' + token.token + '\n' + rule + "\nExpires: " + *expires + '\n';
}

}  // namespace admin_cli
