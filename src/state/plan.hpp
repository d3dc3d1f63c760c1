#pragma once
// The plan: live state and desired state to the ordered actions that make the one the other,
// with the objects it keeps, likely renames and the guards an apply must not pass unforced.

#include "core/error.hpp"
#include "state/action.hpp"
#include "state/desired_state.hpp"
#include "state/live_state.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace admin_cli {

struct PlanOptions {
    bool prune = false;
    bool force = false;  // lifts every guard
};

enum class GuardKind {
    MassRemoval,           // removals and deletions above 10 and above a quarter of the live total
    GroupNamedByApp,       // deleting a group an app names in allow_groups
    PruneDeclaresNothing,  // --prune with a file that declares no group and no service user
    PruneWithoutScope,     // --prune and the file has no [prune] table
};

struct Guard {
    GuardKind kind = GuardKind::MassRemoval;
    std::size_t removals = 0;       // MassRemoval: removals and deletions planned
    std::size_t live_total = 0;     // MassRemoval: live memberships + groups + in-scope service users
    std::string group;              // GroupNamedByApp
    std::vector<std::string> apps;  // GroupNamedByApp: the apps naming it, byte-sorted
    friend bool operator==(const Guard&, const Guard&) = default;
};

// One line, without a trailing newline, e.g. "the plan removes or deletes 40 of 100 live
// objects (more than 10 and more than a quarter); use --force to allow it".
std::string guard_text(const Guard& guard);

// Normalization: equal once both are in Unicode NFC (and case folded), though unequal in bytes.
enum class RenameReason { EqualMembers, CaseOnly, Normalization };

// A delete and a create that are likely one object renamed.
struct RenameMark {
    bool is_group = true;  // else a service user
    std::string from;      // deleted
    std::string to;        // created
    RenameReason reason = RenameReason::EqualMembers;
    friend bool operator==(const RenameMark&, const RenameMark&) = default;
};

struct PlanSummary {
    std::size_t groups_created = 0;
    std::size_t service_users_created = 0;
    std::size_t members_added = 0;
    std::size_t members_removed = 0;
    std::size_t service_users_deleted = 0;
    std::size_t groups_deleted = 0;
    std::size_t total() const {
        return groups_created + service_users_created + members_added + members_removed + service_users_deleted +
               groups_deleted;
    }
    friend bool operator==(const PlanSummary&, const PlanSummary&) = default;
};

struct Plan {
    std::vector<Action> actions;                  // execution order: by kind, then byte order of group, user
    std::vector<std::string> kept_groups;         // live, outside the file, not pruned; byte-sorted
    std::vector<std::string> kept_service_users;  // likewise
    std::vector<RenameMark> renames;              // byte-sorted by (from, to)
    std::vector<Guard> guards;                    // what stops an apply; always empty with force
    std::string fingerprint;                      // live_fingerprint of the live state
};

PlanSummary summarize(const std::vector<Action>& actions);

// A member that is neither on the gateway nor declared, with the live name it may have meant.
struct MissingMember {
    std::string name;
    std::string group;                      // the first group (byte order) that lists it
    std::optional<std::string> suggestion;  // equal ignoring case and normalization, or within two edits
    friend bool operator==(const MissingMember&, const MissingMember&) = default;
};

// The file cannot be planned at all: every missing member and every declared service user that
// is a regular user on the gateway. Its kind is Failed; its text lists them all on one line.
class PlanRefused : public CoreError {
  public:
    PlanRefused(std::vector<MissingMember> missing, std::vector<std::string> regular_users);
    const std::vector<MissingMember>& missing() const noexcept { return missing_; }
    // `service_users` names that exist as regular users, byte-sorted.
    const std::vector<std::string>& regular_users() const noexcept { return regular_users_; }

  private:
    std::vector<MissingMember> missing_;
    std::vector<std::string> regular_users_;
};

// Throws LiveListsRefused (state/live_checks.hpp) when the live lists name something twice,
// PlanRefused as above; never sends or reads anything. A member that a live group lists though
// it is not a user is present in that group, not missing.
Plan compute_plan(const LiveState& live, const DesiredState& desired, const PlanOptions& options);

}  // namespace admin_cli
