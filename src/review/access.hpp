#pragma once
// Effective access: who reaches which application through which group, as the gateway's three
// lists say. An application's empty allow list is not read as "everyone" or "no one": it grants
// no row here and is a hygiene finding instead.

#include "review/review_lists.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace admin_cli {

// One user reaching one application through one group. A user reaching nothing has an empty
// app and group (only when asked for).
struct AccessRow {
    std::string user;
    UserKind kind = UserKind::Reg;
    std::uint8_t active = 0;
    Duration last_login;  // zero: never
    std::string app;
    std::vector<std::string> hosts;
    std::string group;
    friend bool operator==(const AccessRow&, const AccessRow&) = default;
};

// Declared like the gateway's records, so that the generic record writers can write the rows.
template <>
inline constexpr auto record_fields<AccessRow> = std::tuple{
    field<mk::Text>("user", &AccessRow::user, {1, "User"}),
    field<mk::UserKind>("kind", &AccessRow::kind, {2, "Kind"}),
    field<mk::Byte>("active", &AccessRow::active, {3, "Act"}),
    field<mk::Stamp>("last_login", &AccessRow::last_login, {4, "Last Login", "never"}),
    field<mk::Text>("app", &AccessRow::app, {5, "App"}),
    field<mk::TextList>("hosts", &AccessRow::hosts, {6, "Hosts"}),
    field<mk::Text>("group", &AccessRow::group, {7, "Group"}),
};
static_assert(fields_cover_members<AccessRow>());

// Glob patterns (`*`, `?`); an empty list lets every name through, several match any one.
struct AccessFilter {
    std::vector<std::string> users;   // against the login
    std::vector<std::string> apps;    // against the application's name or any of its hosts
    std::vector<std::string> groups;  // against the granting group
    // Also list each user the filter's users match who reaches no application at all. Such a
    // row has no application or group, so --app and --group narrowing leaves it out.
    bool all_users = false;
};

// Rows sorted by user, application and group (bytes). One row per user, application and
// granting group: a user in two groups that grant the same application has two rows. Members
// that are not users and allow-list entries naming no group grant nothing (both are findings).
std::vector<AccessRow> access_rows(const ReviewLists& lists, const AccessFilter& filter);

// The rows of one application, in access_rows() order sorted by application.
struct AppAccess {
    std::string app;
    std::vector<std::string> hosts;
    std::size_t first = 0;  // rows [first, first + rows)
    std::size_t rows = 0;
    std::size_t users = 0;   // distinct users
    std::size_t groups = 0;  // distinct granting groups
};

// Sorts `rows` by application, user, group and returns one entry per application (rows with no
// application form an entry with an empty name, last).
std::vector<AppAccess> group_by_app(std::vector<AccessRow>& rows);
// The same over the rows `order` names, in its order: `order` is stably sorted by application
// (rows with none last) and `first` counts positions in it.
std::vector<AppAccess> group_by_app(const std::vector<AccessRow>& rows, std::vector<std::size_t>& order);

// Applications by groups: per application, the groups it allows that exist, with their member
// counts. Applications and groups in byte order.
struct AccessMatrix {
    std::vector<std::string> apps;
    std::vector<std::string> groups;   // every group some application allows
    std::vector<std::size_t> members;  // per group, its member count
    // Per application, the allowed groups as indices into `groups`, ascending.
    std::vector<std::vector<std::size_t>> allowed;
};

AccessMatrix access_matrix(const ReviewLists& lists);

}  // namespace admin_cli
