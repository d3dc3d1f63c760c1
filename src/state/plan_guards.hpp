#pragma once
// What a list of actions costs the live state: the memberships that end with a deleted group
// or service user, and the guards that stop an apply until each is acknowledged. Worked out
// from the actions alone, so that a saved plan is judged at apply exactly as a fresh one.

#include "state/action.hpp"
#include "state/live_state.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

// What a state file manages: the groups it names or its prune scope matches, and the service
// users it declares or its prune scope matches. Byte-sorted, each name once.
struct ManagedScope {
    std::vector<std::string> groups;
    std::vector<std::string> service_users;
    friend bool operator==(const ManagedScope&, const ManagedScope&) = default;
};

enum class GuardKind {
    MassRemoval,           // removals and deletions above 10 and above a quarter of the live total in scope
    GroupNamedByApp,       // deleting a group an app names in allow_groups
    GroupLosesMembers,     // a group left without any member, or without more than half of more than 10
    PruneDeclaresNothing,  // --prune with a file that declares no group and no service user
    PruneWithoutScope,     // --prune and the file has no [prune] table
};

struct Guard {
    GuardKind kind = GuardKind::MassRemoval;
    std::size_t removals = 0;       // MassRemoval: removals and deletions; GroupLosesMembers: members lost
    std::size_t live_total = 0;     // MassRemoval: live objects in scope; GroupLosesMembers: live members
    std::string group;              // GroupNamedByApp, GroupLosesMembers
    std::vector<std::string> apps;  // GroupNamedByApp: the apps naming it, byte-sorted
    friend bool operator==(const Guard&, const Guard&) = default;
};

// One line, without a trailing newline, e.g. "the plan removes or deletes 40 of 100 live
// memberships, groups and service users in scope (more than 10 and more than a quarter)".
std::string guard_text(const Guard& guard);

// The word `--allow` takes to lift this guard alone: "mass-removal:N" (lifts a mass removal of
// at most N), "app-group:NAME", "group-loss:NAME", "prune-declares-nothing",
// "prune-without-scope".
std::string guard_key(const Guard& guard);

// True when one of `allowed` (words as guard_key writes them) lifts `guard`.
bool guard_allowed(const std::vector<std::string>& allowed, const Guard& guard);

// True when `word` has the form of a guard_key; a word that can lift nothing is refused early.
bool is_guard_word(std::string_view word);

enum class EndCause { GroupDeleted, ServiceUserDeleted };

// A membership that ends because its group or its service user is deleted.
struct EndedMembership {
    std::string group;
    std::string user;
    EndCause cause = EndCause::GroupDeleted;
    friend bool operator==(const EndedMembership&, const EndedMembership&) = default;
};

struct Assessment {
    std::vector<EndedMembership> ended;  // byte-sorted by (group, user)
    std::vector<Guard> guards;           // every guard the actions meet, in kind and then name order
};

// The actions must name only live objects for their deletions and removals; names that are not
// live count for nothing.
Assessment assess_actions(const LiveState& live, const std::vector<Action>& actions, const ManagedScope& scope);

}  // namespace admin_cli
