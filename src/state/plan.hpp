#pragma once
// The plan: live state and desired state to the ordered actions that make the one the other,
// with the objects it keeps, likely renames, the memberships that end and the guards an apply
// must not pass unacknowledged.

#include "core/error.hpp"
#include "state/action.hpp"
#include "state/desired_state.hpp"
#include "state/live_state.hpp"
#include "state/plan_guards.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace admin_cli {

struct PlanOptions {
    bool prune = false;
    bool force = false;                     // lifts every guard
    std::vector<std::string> allowed = {};  // guard words (guard_key) lifting one guard each
    std::vector<std::string> targets = {};  // globs: only these groups and service users, with what they need
    bool skip_missing = false;              // missing members are left out and listed instead of refused
};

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
    std::size_t memberships_ended = 0;  // with a deleted group or service user; not in total()
    std::size_t total() const {
        return groups_created + service_users_created + members_added + members_removed + service_users_deleted +
               groups_deleted;
    }
    friend bool operator==(const PlanSummary&, const PlanSummary&) = default;
};

// A member that is neither on the gateway nor declared, with the live name it may have meant.
struct MissingMember {
    std::string name;
    std::string group;                      // the first group (byte order) that lists it
    std::optional<std::string> suggestion;  // equal ignoring case and normalization, or within two edits
    friend bool operator==(const MissingMember&, const MissingMember&) = default;
};

struct Plan {
    std::vector<Action> actions;                  // execution order: by kind, then byte order of group, user
    std::vector<std::string> kept_groups;         // live, outside the file, not pruned; byte-sorted
    std::vector<std::string> kept_service_users;  // likewise
    std::vector<RenameMark> renames;              // byte-sorted by (from, to)
    std::vector<EndedMembership> ended;           // memberships that go with a deleted group or user
    std::vector<Guard> guards;                    // what stops an apply: not acknowledged
    std::vector<Guard> acknowledged;              // lifted by --allow or --force
    ManagedScope scope;                           // what the file manages, for the guards at apply
    std::vector<MissingMember> skipped;           // members left out with skip_missing
    std::string fingerprint;                      // live_fingerprint of the live state
};

PlanSummary summarize(const Plan& plan);

// Sorts the guards a plan meets into plan.guards and plan.acknowledged.
void acknowledge_guards(Plan& plan, std::vector<Guard> met, const PlanOptions& options);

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

// A plan that guards stop: `lead`, then each guard's text with the word that lifts it. Failed.
class PlanGuarded : public CoreError {
  public:
    PlanGuarded(std::string lead, std::vector<Guard> guards);
    const std::vector<Guard>& guards() const noexcept { return guards_; }

  private:
    std::vector<Guard> guards_;
};

// Throws LiveListsRefused (state/live_checks.hpp) when the live lists name something twice,
// PlanRefused as above, or Failed for a group or service user it would create with an empty
// name; never sends or reads anything. A member that a live group lists though it is not a user
// is present in that group, not missing.
Plan compute_plan(const LiveState& live, const DesiredState& desired, const PlanOptions& options);

}  // namespace admin_cli
