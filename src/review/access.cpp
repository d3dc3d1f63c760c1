#include "review/access.hpp"

#include "core/name_glob.hpp"
#include "review/name_index.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace admin_cli {
namespace {

bool passes(const std::vector<std::string>& patterns, std::string_view name) {
    return patterns.empty() || any_glob_matches(patterns, name);
}

bool app_passes(const std::vector<std::string>& patterns, const AdminAppView& app) {
    if (passes(patterns, app.name)) return true;
    return std::ranges::any_of(app.hosts, [&](const std::string& host) { return any_glob_matches(patterns, host); });
}

AccessRow row_of(const UserInfo& user, const AdminAppView* app, const GroupInfo* group) {
    AccessRow row{user.login, user.kind, user.active, user.last_login, {}, {}, {}};
    if (app != nullptr) {
        row.app = app->name;
        row.hosts = app->hosts;
    }
    if (group != nullptr) row.group = group->name;
    return row;
}

auto by_user(const AccessRow& row) {
    return std::tie(row.user, row.app, row.group);
}

auto by_app(const AccessRow& row) {
    // Rows without an application sort last.
    return std::make_tuple(row.app.empty(), std::cref(row.app), std::cref(row.user), std::cref(row.group));
}

}  // namespace

std::vector<AccessRow> access_rows(const ReviewLists& lists, const AccessFilter& filter) {
    const NameIndex users{lists.users, &UserInfo::login};
    const NameIndex groups{lists.groups, &GroupInfo::name};
    std::vector<bool> user_passes(lists.users.size());
    for (std::size_t i = 0; i < lists.users.size(); ++i) user_passes[i] = passes(filter.users, lists.users[i].login);
    std::vector<bool> reaches(lists.users.size(), false);

    std::vector<AccessRow> rows;
    for (const AdminAppView& app : lists.apps) {
        const bool app_shown = filter.apps.empty() || app_passes(filter.apps, app);
        for (const std::string& allowed : app.allow_groups) {
            const auto group_index = groups.find(allowed);
            if (!group_index) continue;
            const GroupInfo& group = lists.groups[*group_index];
            const bool shown = app_shown && passes(filter.groups, group.name);
            for (const std::string& member : group.users) {
                const auto user_index = users.find(member);
                if (!user_index) continue;
                reaches[*user_index] = true;
                if (shown && user_passes[*user_index]) rows.push_back(row_of(lists.users[*user_index], &app, &group));
            }
        }
    }
    if (filter.all_users && filter.apps.empty() && filter.groups.empty()) {
        for (std::size_t i = 0; i < lists.users.size(); ++i)
            if (!reaches[i] && user_passes[i]) rows.push_back(row_of(lists.users[i], nullptr, nullptr));
    }
    std::ranges::sort(rows, {}, by_user);
    // An allow list or a member list naming the same name twice grants one row, not two.
    const auto repeated = std::ranges::unique(rows, {}, by_user);
    rows.erase(repeated.begin(), repeated.end());
    return rows;
}

std::vector<AppAccess> group_by_app(std::vector<AccessRow>& rows) {
    std::ranges::sort(rows, {}, by_app);
    std::vector<AppAccess> apps;
    std::unordered_set<std::string_view> users;
    std::unordered_set<std::string_view> groups;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i].app != rows[i - 1].app) {
            users.clear();
            groups.clear();
            apps.push_back({rows[i].app, rows[i].hosts, i, 0, 0, 0});
        }
        AppAccess& app = apps.back();
        ++app.rows;
        app.users += users.insert(rows[i].user).second ? 1 : 0;
        app.groups += groups.insert(rows[i].group).second ? 1 : 0;
    }
    return apps;
}

AccessMatrix access_matrix(const ReviewLists& lists) {
    const NameIndex groups{lists.groups, &GroupInfo::name};
    AccessMatrix matrix;
    std::vector<const AdminAppView*> apps;
    for (const AdminAppView& app : lists.apps) apps.push_back(&app);
    std::ranges::sort(apps, {}, &AdminAppView::name);

    std::unordered_set<std::string_view> named;
    for (const AdminAppView* app : apps)
        for (const std::string& allowed : app->allow_groups)
            if (groups.contains(allowed)) named.insert(allowed);
    matrix.groups.assign(named.begin(), named.end());
    std::ranges::sort(matrix.groups);
    std::unordered_map<std::string_view, std::size_t> column;
    for (std::size_t i = 0; i < matrix.groups.size(); ++i) {
        column.emplace(matrix.groups[i], i);
        matrix.members.push_back(lists.groups[*groups.find(matrix.groups[i])].users.size());
    }
    for (const AdminAppView* app : apps) {
        matrix.apps.push_back(app->name);
        std::vector<std::size_t> allowed;
        for (const std::string& name : app->allow_groups)
            if (const auto found = column.find(name); found != column.end()) allowed.push_back(found->second);
        std::ranges::sort(allowed);
        allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
        matrix.allowed.push_back(std::move(allowed));
    }
    return matrix;
}

}  // namespace admin_cli
