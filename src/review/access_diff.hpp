#pragma once
// What changed between two access reviews: the (user, application, group) triples gained and
// lost. Rows without an application (users reaching nothing) are no access and do not count.

#include "review/access.hpp"

#include <span>
#include <string>
#include <vector>

namespace admin_cli {

struct AccessChange {
    std::string change;  // "+" gained, "-" lost
    std::string user;
    std::string app;
    std::string group;
    friend bool operator==(const AccessChange&, const AccessChange&) = default;
};

template <>
inline constexpr auto record_fields<AccessChange> = std::tuple{
    field<mk::Text>("change", &AccessChange::change, {1, ""}),
    field<mk::Text>("user", &AccessChange::user, {2, "User"}),
    field<mk::Text>("app", &AccessChange::app, {3, "App"}),
    field<mk::Text>("group", &AccessChange::group, {4, "Group"}),
};
static_assert(fields_cover_members<AccessChange>());
// A change is named by the user whose access changed.
template <>
inline constexpr std::size_t kNameField<AccessChange> = 1;

struct AccessDiff {
    std::vector<AccessChange> changes;  // by user, application, group; gained before lost on a tie
    std::size_t gained = 0;
    std::size_t lost = 0;
};

AccessDiff diff_access(std::span<const AccessRow> old_rows, std::span<const AccessRow> new_rows);

// The gains and losses among the changes `shown` names (those a --where kept).
struct AccessCounts {
    std::size_t gained = 0;
    std::size_t lost = 0;
};
AccessCounts count_changes(const std::vector<AccessChange>& changes, std::span<const std::size_t> shown);

}  // namespace admin_cli
