#pragma once
// Hygiene findings: accounts and lists an access review should look at. Each finding has a kind
// with a stable identifier, for scripts and for `--fail-on`.

#include "review/review_lists.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

enum class FindingKind {
    StaleUser,            // a regular user not logged in for the given span (or never), still in groups
    InactiveInGroup,      // an account with `active` 0 still in groups
    LonelyServiceUser,    // a service user in no group
    UnusedGroup,          // a group no application allows
    UnknownAllowedGroup,  // an allow-list entry naming no group
    EmptyAllowGroups,     // an application whose allow list is empty
    UnknownMember,        // a group member that is not a user
};

// Every kind, in the order findings are listed.
inline constexpr FindingKind kFindingKinds[] = {
    FindingKind::StaleUser,     FindingKind::InactiveInGroup,     FindingKind::LonelyServiceUser,
    FindingKind::UnusedGroup,   FindingKind::UnknownAllowedGroup, FindingKind::EmptyAllowGroups,
    FindingKind::UnknownMember,
};

// "stale-user", "inactive-in-group", ...: never changed once published.
std::string_view finding_kind_id(FindingKind kind);
std::optional<FindingKind> finding_kind_of(std::string_view id);

// What a finding concerns: a user, a group, an application, or a pair of them. Service users
// sign in with tokens, so their last login is never judged.
struct Finding {
    std::string kind;  // finding_kind_id()
    std::string user;
    std::string group;
    std::string app;
    // The user's last login (zero: never), for the kinds about a user in groups; none for the
    // others, which concern no sign-in.
    std::optional<Duration> last_login;
    friend bool operator==(const Finding&, const Finding&) = default;
};

template <>
inline constexpr auto record_fields<Finding> = std::tuple{
    field<mk::Text>("kind", &Finding::kind, {1, "Finding"}),
    field<mk::Text>("user", &Finding::user, {2, "User"}),
    field<mk::Text>("group", &Finding::group, {3, "Group"}),
    field<mk::Text>("app", &Finding::app, {4, "App"}),
    field<mk::MaybeStamp>("last_login", &Finding::last_login, {5, "Last Login", "never"}),
};
static_assert(fields_cover_members<Finding>());

struct HygieneOptions {
    Duration now;       // since the epoch
    Duration inactive;  // a regular user's last login older than this is stale
};

// Findings by kind (kFindingKinds order), then by user, group and application.
std::vector<Finding> hygiene_findings(const ReviewLists& lists, const HygieneOptions& options);

// Whether the finding, or any of the findings, has one of `kinds`.
bool is_finding_of(const Finding& finding, std::span<const FindingKind> kinds);
bool has_finding_of(std::span<const Finding> findings, std::span<const FindingKind> kinds);

}  // namespace admin_cli
