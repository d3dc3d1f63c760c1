#include "state/export_text.hpp"

#include "core/civil_time.hpp"
#include "core/error.hpp"
#include "core/terminal_text.hpp"
#include "state/state_file.hpp"
#include "state/toml_text.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace admin_cli {
namespace {

// One name per line, so that a change to a list is a change to one line.
void write_name_list(std::string& out, std::string_view key, std::vector<std::string_view> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    out += key;
    if (names.empty()) {
        out += " = []\n";
        return;
    }
    out += " = [\n";
    for (const auto name : names) out += "  " + toml_basic_string(name) + ",\n";
    out += "]\n";
}

}  // namespace

std::string export_state_text(const LiveState& live, std::string_view url, Duration now) {
    // A comment ends at the line's end, and terminal_safe_text leaves no control character.
    std::string out = "# admin-cli export of " + terminal_safe_text(url) + " at " + utc_time_text(now.seconds) + "\n\n";

    std::vector<std::string_view> service_users;
    for (const auto& user : live.users) {
        if (user.kind == UserKind::Svc) service_users.push_back(user.login);
    }
    write_name_list(out, "service_users", std::move(service_users));

    std::vector<const GroupInfo*> groups;
    groups.reserve(live.groups.size());
    for (const auto& group : live.groups) groups.push_back(&group);
    std::sort(groups.begin(), groups.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    groups.erase(
        std::unique(groups.begin(), groups.end(), [](const auto* a, const auto* b) { return a->name == b->name; }),
        groups.end());
    for (const auto* group : groups) {
        out += "\n[groups." + toml_key(group->name) + "]\n";
        write_name_list(out, "members", {group->users.begin(), group->users.end()});
    }
    // Writing a file that plan then refuses would only move the failure to a worse moment.
    if (out.size() > kMaxStateFileSize) {
        throw CoreError::failed("the export would be " + std::to_string(out.size()) + " bytes, more than the " +
                                std::to_string(kMaxStateFileSize / (1024 * 1024)) +
                                " MiB a state file may hold, so plan would refuse it; nothing was written");
    }
    return out;
}

}  // namespace admin_cli
