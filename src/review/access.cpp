/*
 * Joins the user, group and application lists into access rows, and condenses them per application
 * or into a matrix. The join walks from application to allowed group to member, resolves names
 * through hash indexes and collects pointer triples, which are sorted and stripped of repeats
 * before any row is built. Grouping then works on finished rows, while the matrix is made straight
 * from the lists. Pointers and views into the lists are held during a call, so the lists must not
 * change meanwhile; the results own their strings.
 */
#include "review/access.hpp"

#include "core/name_glob.hpp"
#include "review/name_index.hpp"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <unordered_set>

namespace admin_cli {
namespace {

bool passes(const std::vector<std::string>& patterns, std::string_view name) {
    return patterns.empty() || any_glob_matches(patterns, name);
}

// One matching host is enough, even when the name matches nothing. An empty pattern list has
// already passed at the name, so the hosts are tested against real patterns.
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

// A row before it is made: what it points at, so that sorting moves three pointers, not the
// row's strings.
struct Grant {
    const UserInfo* user = nullptr;
    const AdminAppView* app = nullptr;  // both null: the user reaches nothing
    const GroupInfo* group = nullptr;
};

std::string_view name_of(const AdminAppView* app) {
    return app == nullptr ? std::string_view{} : std::string_view{app->name};
}
std::string_view name_of(const GroupInfo* group) {
    return group == nullptr ? std::string_view{} : std::string_view{group->name};
}

// The key consists of views, so comparing copies no strings. Sorting and the check for repeats
// both use it, which is what puts equal grants side by side.
auto by_user(const Grant& grant) {
    return std::make_tuple(std::string_view{grant.user->login}, name_of(grant.app), name_of(grant.group));
}

// std::cref makes the tuple hold references into the row, not string copies, so the key must not
// outlive the row.
auto by_app(const AccessRow& row) {
    // Rows without an application sort last.
    return std::make_tuple(row.app.empty(), std::cref(row.app), std::cref(row.user), std::cref(row.group));
}

}  // namespace

std::vector<AccessRow> access_rows(const ReviewLists& lists, const AccessFilter& filter) {
    const NameIndex users{lists.users, &UserInfo::login};
    const NameIndex groups{lists.groups, &GroupInfo::name};
    // Matched once per user up front, since the same user can turn up in many groups.
    std::vector<bool> user_passes(lists.users.size());
    for (std::size_t i = 0; i < lists.users.size(); ++i) user_passes[i] = passes(filter.users, lists.users[i].login);
    std::vector<bool> reaches(lists.users.size(), false);

    std::vector<Grant> grants;
    for (const AdminAppView& app : lists.apps) {
        // A filtered-out application is still walked, so that `reaches` records access in the
        // lists themselves and not just what is shown.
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
                if (shown && user_passes[*user_index]) grants.push_back({&lists.users[*user_index], &app, &group});
            }
        }
    }
    if (filter.all_users && filter.apps.empty() && filter.groups.empty()) {
        for (std::size_t i = 0; i < lists.users.size(); ++i)
            if (!reaches[i] && user_passes[i]) grants.push_back({&lists.users[i], nullptr, nullptr});
    }
    std::ranges::sort(grants, {}, [](const Grant& grant) { return by_user(grant); });
    std::vector<AccessRow> rows;
    rows.reserve(grants.size());
    // Comparing with the direct predecessor is enough after the sort: of three equal grants the
    // second and third are both skipped.
    for (std::size_t i = 0; i < grants.size(); ++i) {
        // An allow list or a member list naming the same name twice grants one row, not two.
        if (i > 0 && by_user(grants[i]) == by_user(grants[i - 1])) continue;
        rows.push_back(row_of(*grants[i].user, grants[i].app, grants[i].group));
    }
    return rows;
}

// The rows are already in order when the overload gets the identity positions, so its stable sort
// moves nothing and `first` indexes `rows` directly.
std::vector<AppAccess> group_by_app(std::vector<AccessRow>& rows) {
    std::ranges::sort(rows, {}, by_app);
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    return group_by_app(rows, order);
}

// `order` may name a subset of the rows, but each entry must be a valid index. The stable sort
// keeps the caller's order within an application.
std::vector<AppAccess> group_by_app(const std::vector<AccessRow>& rows, std::vector<std::size_t>& order) {
    // Rows without an application come last.
    std::ranges::stable_sort(
        order, {}, [&](std::size_t i) { return std::make_pair(rows[i].app.empty(), std::cref(rows[i].app)); });
    std::vector<AppAccess> apps;
    std::unordered_set<std::string_view> users;
    std::unordered_set<std::string_view> groups;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const AccessRow& row = rows[order[i]];
        // Equal names are adjacent by now, so a change of name starts a new entry. The test for 0
        // opens the first one even when its name is empty.
        if (i == 0 || row.app != rows[order[i - 1]].app) {
            users.clear();
            groups.clear();
            apps.push_back({row.app, row.hosts, i, 0, 0, 0});
        }
        AppAccess& app = apps.back();
        ++app.rows;
        // A set insert reports whether the value was new: the rows ann/dev, ann/ops and bob/dev
        // give 3 rows, 2 users and 2 groups.
        app.users += users.insert(row.user).second ? 1 : 0;
        app.groups += groups.insert(row.group).second ? 1 : 0;
    }
    return apps;
}

AccessMatrix access_matrix(const ReviewLists& lists) {
    const NameIndex groups{lists.groups, &GroupInfo::name};
    AccessMatrix matrix;
    std::vector<const AdminAppView*> apps;
    for (const AdminAppView& app : lists.apps) apps.push_back(&app);
    std::ranges::sort(apps, {}, &AdminAppView::name);

    // Collects the columns first: a group needs both to exist and to be allowed somewhere. The set
    // has no useful order, hence the sort after copying.
    std::unordered_set<std::string_view> named;
    for (const AdminAppView* app : apps)
        for (const std::string& allowed : app->allow_groups)
            if (groups.contains(allowed)) named.insert(allowed);
    matrix.groups.assign(named.begin(), named.end());
    std::ranges::sort(matrix.groups);
    // Its keys view the strings in `matrix.groups`, which must stay unchanged while this map is in
    // use.
    std::unordered_map<std::string_view, std::size_t> column;
    for (std::size_t i = 0; i < matrix.groups.size(); ++i) {
        column.emplace(matrix.groups[i], i);
        // The lookup cannot come back empty, as `named` took in just the names the index contains.
        matrix.members.push_back(lists.groups[*groups.find(matrix.groups[i])].users.size());
    }
    for (const AdminAppView* app : apps) {
        matrix.apps.push_back(app->name);
        std::vector<std::size_t> allowed;
        for (const std::string& name : app->allow_groups)
            if (const auto found = column.find(name); found != column.end()) allowed.push_back(found->second);
        std::ranges::sort(allowed);
        // std::unique drops adjacent repeats only, so the sort must come first: 2, 0, 2 becomes 0,
        // 2, 2 and then 0, 2.
        allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
        matrix.allowed.push_back(std::move(allowed));
    }
    return matrix;
}

}  // namespace admin_cli
